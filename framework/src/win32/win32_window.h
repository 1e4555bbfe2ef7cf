// The native dialog window behind a CDialog: created from the form's template,
// run modeless under the framework's own loop, so that no other window of
// the program is blocked while it is open.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <map>
#include <memory>
#include <vector>

#include "native.h"
#include "win32_boxes.h"
#include "win32_control.h"

namespace fw::detail {

class Win32Backend;

class Win32DialogWindow final : public DialogWindow {
 public:
  Win32DialogWindow(Win32Backend& backend, CDialog& owner, const DialogTemplate& form, HWND parent);
  ~Win32DialogWindow() override;

  bool createWindow(const std::function<bool()>& init) override;
  int runModal() override;
  void setIcon(const LoadedIcon& icon, bool bigIcon) override;
  void announce(unsigned controlId, std::u16string_view text) override;
  void showBox(const BoxRequest& box) override;
  std::unique_ptr<DialogWindow> makeOwnedWindow(CDialog& dialog,
                                                const DialogTemplate& form) override;

 protected:
  void stop() override;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The form's window from its dialog resource, its procedure this class's.
  HWND createFromResource();
  INT_PTR initialise(HWND window);
  // Enter and Escape by the form's rule; false leaves the message to the dialog manager.
  bool pressesKey(const MSG& message);
  const Win32Control* control(unsigned id) const;
  // The form's control that holds the focus, itself or through a child (the slot box's edit).
  const Win32Control* focusedControl() const;
  void destroyWindow();

  Win32Backend& backend_;
  const DialogTemplate& form_;
  HWND parent_;
  HWND window_ = nullptr;
  std::vector<std::unique_ptr<Win32Control>> controls_;
  const std::function<bool()>* init_ = nullptr;
  std::shared_ptr<Win32Boxes> boxes_ = std::make_shared<Win32Boxes>();
};

class Win32Backend final : public Backend {
 public:
  bool canShowWindows(int argc, char** argv) override;
  void initToolkit(int& argc, char** argv) override;
  void runMessageLoop() override;
  std::u16string executableFileName() override;
  bool loadIcon(unsigned id) override;
  std::unique_ptr<DialogWindow> makeWindow(CDialog& dialog, const DialogTemplate& form) override;
  void showBoxWithoutForm(const BoxRequest& box) override;

  // The one icon resource at the two sizes the window system asks for.
  struct Icons {
    ::HICON large = nullptr;
    ::HICON small = nullptr;
  };
  const Icons* icons(unsigned id) const;

 private:
  std::map<unsigned, Icons> icons_;
};

// Shows the box on a thread of its own and returns at once. With boxes, the box is that form's:
// it comes up in its turn, where placement (if any) and the form's cascade put it, and goes when
// the form does.
void ShowBoxOnItsThread(const BoxRequest& request, HWND owner,
                        std::optional<BoxPlacement> placement, std::shared_ptr<Win32Boxes> boxes);

}  // namespace fw::detail
