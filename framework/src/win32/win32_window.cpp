#include "windows_api.h"
// windows_api.h first
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "box_placement.h"
#include "framework/dialog.h"
#include "win32_control_behaviour.h"
#include "win32_window.h"

namespace fw::detail {

Win32DialogWindow::Win32DialogWindow(CDialog& owner, const DialogTemplate& form, HWND parent)
    : owner_(owner), form_(form), parent_(parent) {}

Win32DialogWindow::~Win32DialogWindow() {
  boxes_->closeAll();
  if (window_ != nullptr) DestroyWindow(window_);
}

// The form from the program's own dialog resource, by its id (the build writes the resource from
// the same table that form_ comes from).
bool Win32DialogWindow::createWindow(const std::function<bool()>& init) {
  const HMODULE program = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(form_.id), RT_DIALOG);
  const HGLOBAL loaded = found != nullptr ? LoadResource(program, found) : nullptr;
  const void* dialog = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (dialog == nullptr) return false;
  init_ = &init;
  const HWND created = CreateDialogIndirectParamW(program, static_cast<LPCDLGTEMPLATEW>(dialog),
                                                  parent_, &Win32DialogWindow::Procedure,
                                                  reinterpret_cast<LPARAM>(this));
  init_ = nullptr;
  if (created == nullptr) {
    window_ = nullptr;
    controls_.clear();
    return false;
  }
  return true;
}

INT_PTR Win32DialogWindow::initialise(HWND window) {
  window_ = window;
  // The children stand in template order; pair each with its entry.
  HWND child = GetWindow(window, GW_CHILD);
  for (const ControlTemplate& entry : form_.controls) {
    if (child == nullptr) break;
    controls_.push_back(std::make_unique<Win32Control>(entry, child));
    child = GetWindow(child, GW_HWNDNEXT);
  }
  bool focusFirst = false;
  if (controls_.size() != form_.controls.size()) {
    end(-1);
  } else {
    AttachControlBehaviour(window, form_);
    focusFirst = init_ != nullptr && (*init_)();
  }
  return focusFirst && !hasEnded() ? TRUE : FALSE;
}

int Win32DialogWindow::runModal() {
  if (window_ != nullptr && !hasEnded()) {
    SetForegroundWindow(window_);
    MSG message;
    while (!hasEnded()) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // A quit request ends the run; it stays for the loop outside.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (got < 0) break;
      if (pressesFocusedButton(message)) continue;
      if (!IsDialogMessageW(window_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  boxes_->closeAll();
  if (window_ != nullptr) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  controls_.clear();
  return endResult();
}

void Win32DialogWindow::setIcon(const IconTag& icon, bool bigIcon) {
  if (window_ == nullptr) return;
  const auto& loaded = static_cast<const Win32Icon&>(icon);
  SendMessageW(window_, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
               reinterpret_cast<LPARAM>(bigIcon ? loaded.large : loaded.small));
}

// A live region's change: what UI Automation readers speak without the focus moving there.
void Win32DialogWindow::announce(const Control& control, std::u16string_view) {
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, static_cast<const Win32Control&>(control).handle(),
                 OBJID_CLIENT, CHILDID_SELF);
}

void Win32DialogWindow::stop() {
  if (window_ != nullptr) {
    // Wakes the loop should the end come from outside a message.
    PostMessageW(window_, WM_NULL, 0, 0);
  }
}

// The dialog manager sends Enter to the default button, which a button only
// becomes when the focus reaches it by the keyboard; one focused by a mouse
// click must take Enter as well.
bool Win32DialogWindow::pressesFocusedButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  const HWND focus = GetFocus();
  if (focus == nullptr || GetParent(focus) != window_) return false;
  const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
  if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return false;
  owner_.DispatchCommand(static_cast<unsigned>(GetDlgCtrlID(focus)), BN_CLICKED);
  return true;
}

INT_PTR CALLBACK Win32DialogWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32DialogWindow*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    return self->initialise(window);
  }
  auto* self = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Enter and Escape arrive here as IDOK and IDCANCEL from the dialog
      // manager's keyboard handling, Enter on a focused button as its click.
      self->owner_.DispatchCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      self->owner_.DispatchCommand(IDCANCEL, BN_CLICKED);
      return TRUE;
    default:
      return FALSE;
  }
}

std::unique_ptr<DialogWindow> MakeDialogWindow(CDialog& dialog, const DialogTemplate& form,
                                               DialogWindow* parent) {
  return std::make_unique<Win32DialogWindow>(
      dialog, form,
      parent != nullptr ? static_cast<Win32DialogWindow*>(parent)->handle() : nullptr);
}

namespace {

ScreenRect WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The boxes open now, in the order they came up, across the threads that run them.
std::mutex openBoxesLock;
std::vector<HWND> openBoxes;
// Boxes come up one at a time, in the order they were shown, though their threads race: each
// waits, briefly, until the one shown before it is placed. So each cascades from that one and
// never lands on it, and Wine never has a crowd of threads making boxes at once (200 of them
// now and then deadlocked inside it).
std::condition_variable boxPlaced;
std::uint64_t boxesShown = 0;
std::uint64_t boxesPlaced = 0;
constexpr std::chrono::milliseconds kTurnWait{500};

// The placement of the box this thread is about to show, and its turn, for its hook.
thread_local BoxPlacement* pendingPlacement = nullptr;
thread_local std::uint64_t placementTurn = 0;

void AwaitTurn(std::uint64_t turn) {
  std::unique_lock lock(openBoxesLock);
  boxPlaced.wait_for(lock, kTurnWait, [turn] { return boxesPlaced + 1 >= turn; });
}
thread_local HHOOK placementHook = nullptr;
thread_local HWND placedBox = nullptr;

// Moves the box as it is first activated, when its size is known and before it is drawn.
LRESULT CALLBACK PlaceOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && pendingPlacement != nullptr) {
    const auto box = reinterpret_cast<HWND>(wParam);
    BoxPlacement& where = *pendingPlacement;
    pendingPlacement = nullptr;
    placedBox = box;
    {
      const std::lock_guard lock(openBoxesLock);
      // A closed box may linger hidden a while before its thread lets it go: the last one shown.
      const auto shown = std::find_if(openBoxes.rbegin(), openBoxes.rend(), IsWindowVisible);
      if (shown != openBoxes.rend()) where.lastOpen = WindowRect(*shown);
      openBoxes.push_back(box);
      const ScreenRect size = WindowRect(box);
      const ScreenPoint point = PlaceBox(where, size.width, size.height);
      SetWindowPos(box, nullptr, point.x, point.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      boxesPlaced = std::max(boxesPlaced, placementTurn);
    }
    boxPlaced.notify_all();
  }
  return CallNextHookEx(placementHook, code, wParam, lParam);
}

void ForgetBox(HWND box) {
  const std::lock_guard lock(openBoxesLock);
  std::erase(openBoxes, box);
}

// A box that never came up gives up its turn.
void SkipTurn(std::uint64_t turn) {
  {
    const std::lock_guard lock(openBoxesLock);
    boxesPlaced = std::max(boxesPlaced, turn);
  }
  boxPlaced.notify_all();
}

}  // namespace

// Its own thread runs the box's loop. An owner stays disabled until the box closes; a box without
// one comes to the front by itself. The keeper's boxes go with its window, and its window gives
// the place beside it; the process ending takes any box with it.
void ShowMessageBox(DialogWindow* owner, DialogWindow* keeper, std::u16string_view text,
                    std::u16string_view caption, unsigned type, unsigned inSight) {
  const HWND ownerWindow =
      owner != nullptr ? static_cast<Win32DialogWindow*>(owner)->handle() : nullptr;
  if (ownerWindow == nullptr) type |= MB_SETFOREGROUND;
  std::shared_ptr<Win32Boxes> boxes =
      keeper != nullptr ? static_cast<Win32DialogWindow*>(keeper)->boxes() : nullptr;
  std::optional<BoxPlacement> where;
  if (const HWND form =
          keeper != nullptr ? static_cast<Win32DialogWindow*>(keeper)->handle() : nullptr) {
    BoxPlacement placement;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor);
    placement.screen = {monitor.rcWork.left, monitor.rcWork.top,
                        monitor.rcWork.right - monitor.rcWork.left,
                        monitor.rcWork.bottom - monitor.rcWork.top};
    placement.form = WindowRect(form);
    if (const Control* field = inSight != 0 ? keeper->findControl(inSight) : nullptr)
      placement.field = WindowRect(static_cast<const Win32Control*>(field)->handle());
    placement.step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    where = placement;
  }
  std::uint64_t turn = 0;
  if (where) {
    const std::lock_guard lock(openBoxesLock);
    turn = ++boxesShown;
  }
  if (boxes != nullptr) boxes->starting();
  std::thread([ownerWindow, boxText = std::u16string(text), boxCaption = std::u16string(caption),
               type, where, turn, boxes = std::move(boxes)]() mutable {
    const DWORD thread = GetCurrentThreadId();
    if (where) AwaitTurn(turn);
    if (boxes == nullptr || boxes->opening(thread)) {
      if (where) {
        pendingPlacement = &*where;
        placementTurn = turn;
        placementHook = SetWindowsHookExW(WH_CBT, PlaceOnActivate, nullptr, thread);
      }
      MessageBoxW(ownerWindow, Wide(boxText), Wide(boxCaption), type);
      if (placementHook != nullptr) UnhookWindowsHookEx(placementHook);
      if (placedBox != nullptr) ForgetBox(placedBox);
    }
    if (where && placedBox == nullptr) SkipTurn(turn);
    if (boxes != nullptr) boxes->closed(thread);
  }).detach();
}

}  // namespace fw::detail
