#include "win32_boxes.h"

#include <algorithm>
#include <chrono>

#include "framework/styles.h"

namespace fw::detail {

namespace {

// A closed box may linger hidden a while before its thread lets it go: it is no longer shown.
bool Shown(const void* box) { return IsWindowVisible(static_cast<HWND>(const_cast<void*>(box))); }

}  // namespace

std::uint64_t Win32Boxes::starting() {
  const std::lock_guard lock(mutex_);
  ++live_;
  return ++shown_;
}

bool Win32Boxes::opening(std::uint64_t turn) {
  std::unique_lock lock(mutex_);
  turnDone_.wait_for(lock, std::chrono::milliseconds(500),
                     [this, turn] { return closing_ || placed_ + 1 >= turn; });
  return !closing_;
}

void Win32Boxes::up(HWND box, std::uint64_t turn, const std::optional<BoxPlacement>& where) {
  {
    const std::lock_guard lock(mutex_);
    windows_.push_back(box);
    if (where) {
      RECT frame{};
      GetWindowRect(box, &frame);
      const ScreenPoint point =
          cascade_.place(box, *where, frame.right - frame.left, frame.bottom - frame.top, Shown);
      SetWindowPos(box, nullptr, point.x, point.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    placed_ = std::max(placed_, turn);
  }
  turnDone_.notify_all();
}

void Win32Boxes::closed(HWND box, std::uint64_t turn) {
  {
    const std::lock_guard lock(mutex_);
    if (box != nullptr) {
      std::erase(windows_, box);
      cascade_.closed(box);
    }
    placed_ = std::max(placed_, turn);  // a box that never came up gives up its turn
    --live_;
  }
  turnDone_.notify_all();
}

void Win32Boxes::closeAll() {
  constexpr DWORD kPatience = 5000;  // milliseconds
  // The 32-bit tick count wraps after 49.7 days: the time passed is the unsigned difference.
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> windows;
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
      if (live_ == 0) return;
      windows = windows_;
    }
    turnDone_.notify_all();
    if (GetTickCount() - start > kPatience) return;
    // A box that comes up after this round is closed in the next.
    for (const HWND box : windows) PostMessageW(box, WM_COMMAND, IDOK, 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(5);
  }
}

}  // namespace fw::detail
