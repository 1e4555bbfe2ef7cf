// The Qt backend's application services: the toolkit, its loop, icons and the executable's name.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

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

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

bool CanShowWindows(int argc, char** argv) {
  if (DisplayAvailable()) return true;
  std::fprintf(stderr,
               "%s needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n",
               argc > 0 ? argv[0] : "This program");
  return false;
}

void InitToolkit(int& argc, char** argv) {
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  if (const VersionInfo* version = ProgramResources().version; version != nullptr) {
    QCoreApplication::setApplicationVersion(VersionText(version->productVersion));
  }
  QCoreApplication::setApplicationName(ToQString(ProgramName()));
}

void RunMessageLoop() { QApplication::exec(); }

std::u16string ExecutableFileName() {
  return ToU16(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

std::unique_ptr<IconTag> LoadIconResource(unsigned id) {
  for (const IconResource& resource : ProgramResources().icons) {
    if (resource.id != id) continue;
    auto loaded = std::make_unique<QtIcon>();
    for (const QImage& image : IcoImages(resource.icoFile)) {
      loaded->icon.addPixmap(QPixmap::fromImage(image));
    }
    return loaded;
  }
  return nullptr;
}

}  // namespace fw::detail
