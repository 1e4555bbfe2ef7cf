// The Win32 backend's services for the process: the loop, icons and the executable's name.
#include "windows_api.h"
// windows_api.h first
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#include "native.h"
#include "win32_window.h"

namespace fw::detail {

namespace {

::HICON LoadIconAt(unsigned id, int widthMetric, int heightMetric) {
  // A null module handle means the running executable, so the icon comes from the program's own
  // resources. The metrics are passed as indexes and looked up here, at the sizes the system uses
  // now.
  return static_cast<::HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

bool Win32Backend::canShowWindows(int, char**) { return true; }

void Win32Backend::initToolkit(int&, char**) {
  // The trace lines carry their own CR LF; text mode would make it CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

void Win32Backend::runMessageLoop() {
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::u16string Win32Backend::executableFileName() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut off, so the buffer doubles, from
    // 260 to 520 and so on, until the path fits with its terminator.
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::u16string name = FromWide(path.data(), length);
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos)
    name.erase(0, slash + 1);
  return name;
}

bool Win32Backend::loadIcon(unsigned id) {
  if (icons_.contains(id)) return true;
  const Icons loaded{LoadIconAt(id, SM_CXICON, SM_CYICON),
                     LoadIconAt(id, SM_CXSMICON, SM_CYSMICON)};
  // Both sizes must load before anything is stored, so icons() never returns a half-filled pair
  // and a later call tries again.
  if (loaded.large == nullptr || loaded.small == nullptr) return false;
  icons_.emplace(id, loaded);
  return true;
}

const Win32Backend::Icons* Win32Backend::icons(unsigned id) const {
  const auto it = icons_.find(id);
  return it != icons_.end() ? &it->second : nullptr;
}

Backend& TheBackend() {
  static Win32Backend backend;
  return backend;
}

}  // namespace fw::detail
