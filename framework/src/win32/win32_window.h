// The native dialog window behind a CDialog: created from the form's template,
// run modeless under the framework's own loop, so that no other window of
// the program is blocked while it is open.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <memory>

#include "native.h"
#include "win32_boxes.h"
#include "win32_control.h"

namespace fw {

// The one icon resource at the two sizes the window system asks for.
struct Win32Icon final : IconTag {
  ::HICON large = nullptr;
  ::HICON small = nullptr;
};

}  // namespace fw

namespace fw::detail {

class Win32DialogWindow final : public DialogWindow {
 public:
  Win32DialogWindow(CDialog& owner, const DialogTemplate& form, HWND parent);
  ~Win32DialogWindow() override;

  bool createWindow(const std::function<bool()>& init) override;
  int runModal() override;
  void setIcon(const IconTag& icon, bool bigIcon) override;
  void announce(const Control& control, std::u16string_view text) override;

  HWND handle() const { return window_; }
  const std::shared_ptr<Win32Boxes>& boxes() const { return boxes_; }

 protected:
  void stop() override;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR initialise(HWND window);
  bool pressesFocusedButton(const MSG& message);

  CDialog& owner_;
  const DialogTemplate& form_;
  HWND parent_;
  HWND window_ = nullptr;
  const std::function<bool()>* init_ = nullptr;
  std::shared_ptr<Win32Boxes> boxes_ = std::make_shared<Win32Boxes>();
};

}  // namespace fw::detail
