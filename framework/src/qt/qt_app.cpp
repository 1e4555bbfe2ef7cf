// The Qt backend's services for the process: the toolkit, its loop, icons and the executable's
// name.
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

bool QtBackend::canShowWindows(int argc, char** argv) {
  if (DisplayAvailable()) return true;
  std::fprintf(stderr,
               "%s needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n",
               argc > 0 ? argv[0] : "This program");
  return false;
}

void QtBackend::initToolkit(int& argc, char** argv) {
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  if (const VersionInfo* version = ProgramResources().version; version != nullptr) {
    QCoreApplication::setApplicationVersion(VersionText(version->productVersion));
  }
  QCoreApplication::setApplicationName(ToQString(ExecutableStem()));
}

void QtBackend::runMessageLoop() { QApplication::exec(); }

std::u16string QtBackend::executableFileName() {
  return ToU16(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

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

const QIcon* QtBackend::icon(unsigned id) const {
  const auto it = icons_.find(id);
  return it != icons_.end() ? &it->second : nullptr;
}

Backend& TheBackend() {
  static QtBackend backend;
  return backend;
}

}  // namespace fw::detail
