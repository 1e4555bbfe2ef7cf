#include "win32_boxes.h"

#include <algorithm>

#include "framework/styles.h"

namespace fw::detail {

void Win32Boxes::starting() {
  const std::lock_guard lock(mutex_);
  ++live_;
}

bool Win32Boxes::opening(DWORD thread) {
  const std::lock_guard lock(mutex_);
  threads_.push_back(thread);
  return !closing_;
}

void Win32Boxes::closed(DWORD thread) {
  const std::lock_guard lock(mutex_);
  std::erase(threads_, thread);
  --live_;
}

void Win32Boxes::closeAll() {
  constexpr ULONGLONG kPatience = 5000;  // milliseconds
  const ULONGLONG until = GetTickCount64() + kPatience;
  for (;;) {
    std::vector<DWORD> threads;
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
      if (live_ == 0) return;
      threads = threads_;
    }
    if (GetTickCount64() > until) return;
    // A box that opens after this round is closed in the next.
    for (const DWORD thread : threads) {
      EnumThreadWindows(
          thread,
          [](HWND box, LPARAM) CALLBACK -> BOOL {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return TRUE;
          },
          0);
    }
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(5);
  }
}

}  // namespace fw::detail
