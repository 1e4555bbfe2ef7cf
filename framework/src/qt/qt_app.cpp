// The Qt backend's services for the process: the toolkit, its loop, icons and the executable's
// name.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <string>

#include "display_open.h"
#include "framework/program_resources.h"
#include "ico_images.h"
#include "native.h"
#include "qt_text.h"
#include "qt_window.h"

namespace fw::detail {

namespace {

QString VersionText(const std::array<std::uint16_t, 4>& version) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(version[0])
      .arg(version[1])
      .arg(version[2])
      .arg(version[3]);
}

}  // namespace

// Opened here, before the toolkit, which would abort the program on a display that does not
// answer.
bool QtBackend::canShowWindows(int argc, char** argv) {
  const std::optional<std::string> failure = OpenDisplay();
  if (!failure) return true;
  // Only the part after the last slash is printed. With no slash, rfind gives npos, and adding 1
  // wraps to 0, which keeps the whole name.
  const std::string program = argc > 0 ? argv[0] : "mz4_ao_poweron_safe";
  std::fprintf(stderr, "%s: %s\n", program.substr(program.rfind('/') + 1).c_str(),
               failure->c_str());
  return false;
}

void QtBackend::initToolkit(int& argc, char** argv) {
  // Created once and never deleted, so no destructor runs for it at exit. QApplication keeps the
  // reference to argc, so the caller's argc and argv must live as long as the process uses the
  // toolkit.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  if (const VersionInfo* version = ProgramResources().version; version != nullptr) {
    QCoreApplication::setApplicationVersion(VersionText(version->productVersion));
  }
  QCoreApplication::setApplicationName(ToQString(ExecutableStem()));
}

void QtBackend::runMessageLoop() { QApplication::exec(); }

// Needs initToolkit to have run, because Qt works out the path from the application object.
std::u16string QtBackend::executableFileName() {
  return ToU16(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Loads an icon on its first request and answers true at once after that. The toolkit must be up,
// since pixmaps cannot be made without it. The images of one file go into one QIcon, from which Qt
// picks a size; false means that the program has no icon with this id.
bool QtBackend::loadIcon(unsigned id) {
  if (icons_.contains(id)) return true;
  for (const IconResource& resource : ProgramResources().icons) {
    if (resource.id != id) continue;
    QIcon& icon = icons_[id];
    for (const QImage& image : IcoImages(resource.icoFile))
      icon.addPixmap(QPixmap::fromImage(image));
    return true;
  }
  return false;
}

// Null until loadIcon has succeeded for this id.
const QIcon* QtBackend::icon(unsigned id) const {
  const auto it = icons_.find(id);
  return it != icons_.end() ? &it->second : nullptr;
}

// The one backend of the process, built at the first call.
Backend& TheBackend() {
  static QtBackend backend;
  return backend;
}

}  // namespace fw::detail
