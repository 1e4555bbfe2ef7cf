// The Win32 backend's application services: the loop, icons and the executable's name.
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
  return static_cast<::HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

bool CanShowWindows(int, char**) { return true; }

void InitToolkit(int&, char**) {
  // The trace lines carry their own CR LF; text mode would make it CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

void RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::u16string ExecutableFileName() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::u16string name = FromWide(path.data(), length);
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos)
    name.erase(0, slash + 1);
  return name;
}

std::unique_ptr<IconTag> LoadIconResource(unsigned id) {
  auto loaded = std::make_unique<Win32Icon>();
  loaded->large = LoadIconAt(id, SM_CXICON, SM_CYICON);
  loaded->small = LoadIconAt(id, SM_CXSMICON, SM_CYSMICON);
  if (loaded->large == nullptr || loaded->small == nullptr) return nullptr;
  return loaded;
}

}  // namespace fw::detail
