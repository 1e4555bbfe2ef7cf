#include "windows_api.h"
// windows_api.h first
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dialog_template.h"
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

bool Win32DialogWindow::createWindow(const std::function<bool()>& init) {
  const std::vector<std::uint8_t> bytes = BuildDialogTemplate(form_);
  // The dialog manager reads the template in place: it must be DWORD-aligned.
  std::vector<DWORD> aligned((bytes.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
  init_ = &init;
  const HWND created = CreateDialogIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), parent_,
      &Win32DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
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

// Its own thread runs the box's loop. An owner stays disabled until the box closes; a box without
// one comes to the front by itself. The keeper's boxes go with its window; the process ending
// takes any box with it.
void ShowMessageBox(DialogWindow* owner, DialogWindow* keeper, std::u16string_view text,
                    std::u16string_view caption, unsigned type) {
  const HWND ownerWindow =
      owner != nullptr ? static_cast<Win32DialogWindow*>(owner)->handle() : nullptr;
  if (ownerWindow == nullptr) type |= MB_SETFOREGROUND;
  std::shared_ptr<Win32Boxes> boxes =
      keeper != nullptr ? static_cast<Win32DialogWindow*>(keeper)->boxes() : nullptr;
  if (boxes != nullptr) boxes->starting();
  std::thread([ownerWindow, boxText = std::u16string(text), boxCaption = std::u16string(caption),
               type, boxes = std::move(boxes)] {
    const DWORD thread = GetCurrentThreadId();
    if (boxes == nullptr || boxes->opening(thread))
      MessageBoxW(ownerWindow, Wide(boxText), Wide(boxCaption), type);
    if (boxes != nullptr) boxes->closed(thread);
  }).detach();
}

}  // namespace fw::detail
