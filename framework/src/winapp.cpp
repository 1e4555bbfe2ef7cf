/*
 * Supplies the entry routine, event loop and icons of an application on Qt. AfxWinMain tries an
 * answer to the command line first, then checks for a display, and only then lets AfxWinInit
 * create the QApplication that the icons and the event loop depend on. RunApplication follows, and
 * starts Run if InitInstance succeeds.
 */
#include "framework/winapp.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "framework/resource.h"
#include "ico_images.h"
#include "icons.h"
#include "winapp_common.h"
#include "qt_text.h"

namespace fw {

namespace {

QString VersionText(const std::array<std::uint16_t, 4>& version) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(version[0])
      .arg(version[1])
      .arg(version[2])
      .arg(version[3]);
}

// The file name without folder and extension.
QString ExecutableName() {
  const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const qsizetype dot = file.lastIndexOf(u'.');
  // "tool.v2.exe" gives "tool.v2"; a name whose only dot comes first stays whole.
  return dot > 0 ? file.left(dot) : file;
}

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // A platform chosen by hand may need no display, as Qt's "offscreen" does, so it counts as
  // available. An empty variable counts as unset.
  if (platform != nullptr && *platform != '\0') return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int CWinApp::Run() {
  QApplication::exec();
  return ExitInstance();
}

HICON CWinApp::LoadIcon(unsigned id) const {
  static std::map<unsigned, std::unique_ptr<IconTag>> loaded;
  if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
  for (const IconResource& resource : ProgramResources().icons) {
    if (resource.id != id) continue;
    auto tag = std::make_unique<IconTag>();
    // The images of the icon file go into one QIcon, which picks the fitting size when drawn.
    for (const QImage& image : detail::IcoImages(resource.icoFile)) {
      tag->icon.addPixmap(QPixmap::fromImage(image));
    }
    return loaded.emplace(id, std::move(tag)).first->second.get();
  }
  return nullptr;
}

void AfxWinInit(int& argc, char** argv) {
  // QApplication keeps a reference to argc, so argc and argv must outlive it. It is never deleted,
  // and a second call does not create another.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  if (const VersionInfo* version = ProgramResources().version; version != nullptr) {
    QCoreApplication::setApplicationVersion(VersionText(version->productVersion));
  }
  const QString name = ExecutableName();
  QCoreApplication::setApplicationName(name);
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->appName_.empty())
    app->appName_ = detail::ToU16(name);
}

int AfxWinMain(int& argc, char** argv) {
  if (const auto status = detail::AnswerWithoutWindow(argc, argv)) return *status;
  // Must come before AfxWinInit: QApplication aborts the process when it cannot reach a display,
  // while this path ends with a message and status 1.
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "%s needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n",
                 argc > 0 ? argv[0] : "This program");
    return 1;
  }
  AfxWinInit(argc, argv);
  return detail::RunApplication();
}

}  // namespace fw
