/*
 * Runs a form as a modeless dialog under a message loop of its own, and shows message boxes on
 * separate threads. While createWindow builds the window, WM_INITDIALOG reaches initialise through
 * Procedure, and the children are paired with their template entries. runModal then pumps messages
 * until the form has ended, and destroys the window. Enter and Escape are offered to the form's
 * rule before the dialog manager sees them; commands go to dispatch. A form shares its Win32Boxes
 * with the threads of its boxes, so that it can close them while a thread may still outlive the
 * window object.
 */
#include "windows_api.h"
// windows_api.h first
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "box_placement.h"
#include "framework/dialog.h"
#include "win32_control_behaviour.h"
#include "win32_window.h"

namespace fw::detail {

namespace {

ScreenRect WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

Win32DialogWindow::Win32DialogWindow(Win32Backend& backend, CDialog& owner,
                                     const DialogTemplate& form, HWND parent)
    : DialogWindow(owner), backend_(backend), form_(form), parent_(parent) {}

// Boxes go before the window, since one may have it as its owner. After runModal the window is
// already gone, and destroyWindow finds window_ null.
Win32DialogWindow::~Win32DialogWindow() {
  boxes_->closeAll();
  destroyWindow();
}

// The base class got references to these controls through addControl, so it must forget them
// before clear destroys them.
void Win32DialogWindow::destroyWindow() {
  forgetControls();
  controls_.clear();
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

// The form from the program's own dialog resource, by its id (the build writes the resource from
// the same table that form_ comes from).
HWND Win32DialogWindow::createFromResource() {
  // A null module name means the executable itself, so the resource must be linked there. A failed
  // step passes null on to the next, and the caller gets nullptr.
  const HMODULE program = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(form_.id), RT_DIALOG);
  const HGLOBAL loaded = found != nullptr ? LoadResource(program, found) : nullptr;
  const void* dialog = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (dialog == nullptr) return nullptr;
  return CreateDialogIndirectParamW(program, static_cast<LPCDLGTEMPLATEW>(dialog), parent_,
                                    &Win32DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
}

bool Win32DialogWindow::createWindow(const std::function<bool()>& init) {
  // WM_INITDIALOG is sent before the creating call returns, so init_ needs to point at the
  // caller's function only that long.
  init_ = &init;
  const HWND created = createFromResource();
  init_ = nullptr;
  if (created == nullptr) {
    // Creation may fail after initialise has run; window_ would then name a window that no longer
    // exists, so it is reset without DestroyWindow.
    window_ = nullptr;
    forgetControls();
    controls_.clear();
    return false;
  }
  return true;
}

INT_PTR Win32DialogWindow::initialise(HWND window) {
  window_ = window;
  // The children stand in template order; pair each with its entry.
  HWND child = GetWindow(window, GW_CHILD);
  // Too few children leave controls_ short: five entries but four children give four pairs, and
  // the size check below ends the form with -1 without calling init.
  for (const ControlTemplate& entry : form_.controls) {
    if (child == nullptr) break;
    controls_.push_back(std::make_unique<Win32Control>(entry, child));
    // The control is held by unique_ptr, so its address stays the same when the vector grows.
    addControl(*controls_.back());
    child = GetWindow(child, GW_HWNDNEXT);
  }
  bool focusFirst = false;
  if (controls_.size() != form_.controls.size()) {
    end(-1);
  } else {
    for (const auto& control : controls_) AttachControlBehaviour(form_, *control);
    focusFirst = init_ != nullptr && (*init_)();
  }
  // TRUE lets the dialog manager put the focus on the first control that can take it; FALSE leaves
  // the focus alone, as when init has already ended the form.
  return focusFirst && !hasEnded() ? TRUE : FALSE;
}

int Win32DialogWindow::runModal() {
  if (window_ != nullptr && !hasEnded()) {
    SetForegroundWindow(window_);
    MSG message;
    while (!hasEnded()) {
      // The null window takes in messages for this thread's other windows too, so they go on
      // working while the form is open.
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // A quit request ends the run; it stays for the loop outside.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (got < 0) break;
      // A key the form's rule has used must stop here, or the dialog manager would act on it a
      // second time.
      if (pressesKey(message)) continue;
      if (!IsDialogMessageW(window_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  boxes_->closeAll();
  destroyWindow();
  return endResult();
}

const Win32Control* Win32DialogWindow::control(unsigned id) const {
  for (const auto& control : controls_) {
    if (control->id() == id) return control.get();
  }
  return nullptr;
}

const Win32Control* Win32DialogWindow::focusedControl() const {
  // Climbs from the focused window towards the form. With the focus in a combo box's edit, the
  // first round matches nothing and the second finds the combo box.
  for (HWND focus = GetFocus(); focus != nullptr && focus != window_; focus = GetParent(focus)) {
    for (const auto& control : controls_) {
      if (control->handle() == focus) return control.get();
    }
  }
  return nullptr;
}

void Win32DialogWindow::setIcon(const LoadedIcon& icon, bool bigIcon) {
  const Win32Backend::Icons* images = backend_.icons(icon.resourceId);
  if (window_ == nullptr || images == nullptr) return;
  SendMessageW(window_, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
               reinterpret_cast<LPARAM>(bigIcon ? images->large : images->small));
}

// A live region's change: what UI Automation readers speak without the focus moving there.
void Win32DialogWindow::announce(unsigned controlId, std::u16string_view) {
  if (const Win32Control* changed = control(controlId); changed != nullptr)
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, changed->handle(), OBJID_CLIENT, CHILDID_SELF);
}

// Only hides the window, as the end may come from inside one of its own message handlers; runModal
// or the destructor destroys it later.
void Win32DialogWindow::stop() {
  if (window_ != nullptr) {
    ShowWindow(window_, SW_HIDE);
    // Wakes the loop should the end come from outside a message.
    PostMessageW(window_, WM_NULL, 0, 0);
  }
}

bool Win32DialogWindow::pressesKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE))
    return false;
  // The loop also sees keys meant for other windows of the thread; those are not this form's to
  // handle.
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  const Win32Control* focus = focusedControl();
  const bool listOpen = focus != nullptr && focus->kind() == ControlClass::kComboBox &&
                        SendMessageW(focus->handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
  return pressKey(message.wParam == VK_ESCAPE ? FormKey::kEscape : FormKey::kEnter, focus,
                  listOpen);
}

INT_PTR CALLBACK Win32DialogWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32DialogWindow*>(lParam);
    // Stored before initialise runs, because init may cause messages that re-enter Procedure and
    // look the object up.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    return self->initialise(window);
  }
  auto* self = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored yet.
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // A click, or IDOK and IDCANCEL from the dialog manager (a key the loop left to it).
      self->dispatch(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      self->dispatch(IDCANCEL, BN_CLICKED);
      return TRUE;
    default:
      return FALSE;
  }
}

std::unique_ptr<DialogWindow> Win32DialogWindow::makeOwnedWindow(CDialog& dialog,
                                                                 const DialogTemplate& form) {
  return std::make_unique<Win32DialogWindow>(backend_, dialog, form, window_);
}

void Win32DialogWindow::showBox(const BoxRequest& request) {
  std::optional<BoxPlacement> where;
  if (window_ != nullptr) {
    BoxPlacement placement;
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first. The work area it reports leaves
    // out the taskbar.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    placement.screen = {monitor.rcWork.left, monitor.rcWork.top,
                        monitor.rcWork.right - monitor.rcWork.left,
                        monitor.rcWork.bottom - monitor.rcWork.top};
    placement.form = WindowRect(window_);
    if (const Win32Control* field = request.inSight != 0 ? control(request.inSight) : nullptr)
      placement.field = WindowRect(field->handle());
    // One caption height plus one frame height: 23 and 4 would give a step of 27 pixels.
    placement.step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    where = placement;
  }
  ShowBoxOnItsThread(request, request.owned ? window_ : nullptr, where, boxes_);
}

std::unique_ptr<DialogWindow> Win32Backend::makeWindow(CDialog& dialog,
                                                       const DialogTemplate& form) {
  return std::make_unique<Win32DialogWindow>(*this, dialog, form, nullptr);
}

void Win32Backend::showBoxWithoutForm(const BoxRequest& request) {
  ShowBoxOnItsThread(request, nullptr, std::nullopt, nullptr);
}

namespace {

// The box this thread is about to show, for its hook.
struct PendingBox {
  Win32Boxes* boxes;
  std::uint64_t turn;
  std::optional<BoxPlacement> where;
  HHOOK hook = nullptr;
  HWND window = nullptr;  // once it is up
};
// A hook procedure gets no argument of the caller's choosing, so the box's data reaches it through
// the thread, and boxes open at once do not mix.
thread_local PendingBox* pendingBox = nullptr;

// Takes the box as it is first activated, when its size is known and before it is drawn.
LRESULT CALLBACK TakeOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  PendingBox* pending = pendingBox;
  // Only the first activation counts; the window check keeps later ones from reporting the box
  // again.
  if (code == HCBT_ACTIVATE && pending != nullptr && pending->window == nullptr) {
    pending->window = reinterpret_cast<HWND>(wParam);
    pending->boxes->up(pending->window, pending->turn, pending->where);
  }
  return CallNextHookEx(pending != nullptr ? pending->hook : nullptr, code, wParam, lParam);
}

}  // namespace

// An owner stays disabled until the box closes; a box without one comes to the front by itself.
// The process ending takes any box with it.
void ShowBoxOnItsThread(const BoxRequest& request, HWND owner,
                        std::optional<BoxPlacement> placement, std::shared_ptr<Win32Boxes> boxes) {
  unsigned type = request.type;
  if (owner == nullptr) type |= MB_SETFOREGROUND;
  // The turn is taken on the calling thread, so turns follow the order of the calls and not the
  // order in which the threads start. The lambda copies the texts, as the request may be gone by
  // then.
  const std::uint64_t turn = boxes != nullptr ? boxes->starting() : 0;
  std::thread([owner, text = request.text, caption = request.caption, type, placement, turn,
               boxes = std::move(boxes)] {
    if (boxes == nullptr) {
      MessageBoxW(owner, Wide(text), Wide(caption), type);
      return;
    }
    PendingBox pending{boxes.get(), turn, placement};
    // If opening refuses, no box is shown, but closed is still called, with a null window, to
    // finish the turn.
    if (boxes->opening(turn)) {
      pendingBox = &pending;
      // The hook covers this thread alone. Should it fail, the box still appears, but up is not
      // called for it.
      pending.hook = SetWindowsHookExW(WH_CBT, TakeOnActivate, nullptr, GetCurrentThreadId());
      MessageBoxW(owner, Wide(text), Wide(caption), type);
      if (pending.hook != nullptr) UnhookWindowsHookEx(pending.hook);
      pendingBox = nullptr;
    }
    boxes->closed(pending.window, turn);
  }).detach();
}

}  // namespace fw::detail
