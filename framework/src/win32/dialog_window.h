// The native dialog window behind a CDialog: created from the form's template,
// run modeless under the framework's own loop, so that no other window of
// the program is blocked while it is open.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <functional>
#include <memory>
#include <vector>

#include "control.h"
#include "framework/resource.h"

namespace fw {
class CDialog;
}

namespace fw::detail {

class DialogWindow {
 public:
  DialogWindow(CDialog& owner, const DialogTemplate& form, HWND parent);
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  ~DialogWindow();

  // Creates the window and runs init inside it, before it is first shown;
  // init returning true gives the focus to the first tab stop. False when
  // the window cannot be created or init ended the form.
  bool create(const std::function<bool()>& init);
  Control* find(unsigned id) const;
  HWND handle() const { return window_; }

  // Runs the loop until end(); returns the result.
  int runModal();
  void end(int result);
  bool ended() const { return ended_; }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR initialise(HWND window);
  bool pressesFocusedButton(const MSG& message);

  CDialog& owner_;
  const DialogTemplate& form_;
  HWND parent_;
  HWND window_ = nullptr;
  const std::function<bool()>* init_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  bool ended_ = false;
  int result_ = -1;
};

// Shows the box on a thread of its own, so the form's thread runs no loop of
// the box's, and returns IDOK at once. An owner is disabled until the box
// closes; without one the box blocks nothing.
int RunMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, unsigned type);

}  // namespace fw::detail
