// The native operations: all that CDialog, CWinApp and the control wrappers ask of a window
// system. Each backend (qt/, win32/) implements them; everything above them is written once, in
// common/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/program_resources.h"
#include "framework/winapp.h"

namespace fw {

class CDialog;

// An icon resource as the backend loaded it, at every size the window system asks for. HICON
// points at one; the application keeps each for the life of the process.
struct IconTag {
  IconTag() = default;
  IconTag(const IconTag&) = delete;
  IconTag& operator=(const IconTag&) = delete;
  virtual ~IconTag() = default;
};

}  // namespace fw

namespace fw::detail {

// One control of a form's window, as the wrappers and the text services see it. Text crosses as
// UTF-16, unchanged.
class Control {
 public:
  explicit Control(const ControlTemplate& entry) : entry_(entry) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const ControlTemplate& entry() const { return entry_; }
  unsigned id() const { return entry_.id; }
  ControlClass kind() const { return entry_.kind; }

  virtual std::u16string text() const = 0;
  // In a drop-down box the text goes into the edit field; no item gets selected.
  virtual void setText(std::u16string_view text) = 0;
  // Adds a list item, in sorted place for a sorted box, selecting nothing and keeping the edit
  // text; returns its index, or -1 if the box refuses it.
  virtual int addString(std::u16string_view item) = 0;

 private:
  ControlTemplate entry_;
};

// The window of one form. It turns a click, Enter, Escape and the close box into commands of its
// dialog (CDialog::DispatchCommand).
class DialogWindow {
 public:
  DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  virtual ~DialogWindow() = default;

  // Creates the window and its controls from the form and runs init inside it, before it is
  // first shown; init returning true gives the focus to the first tab stop. False when the
  // window cannot be created.
  virtual bool createWindow(const std::function<bool()>& init) = 0;
  // Shows the window and runs its loop until end(), unless it has ended already; then the
  // window goes. Returns the result given to end().
  virtual int runModal() = 0;
  void end(int result) {
    result_ = result;
    ended_ = true;
    stop();
  }
  bool hasEnded() const { return ended_; }
  int endResult() const { return result_; }

  Control* findControl(unsigned id) const {
    for (const auto& control : controls_) {
      if (control->id() == id) return control.get();
    }
    return nullptr;
  }
  // The large icon or the small one; a backend with one icon of all sizes takes either.
  virtual void setIcon(const IconTag& icon, bool bigIcon) = 0;
  // Has a screen reader speak the control's new text now, without moving the focus: by what
  // the window system's assistive technology speaks unprompted.
  virtual void announce(const Control& control, std::u16string_view text) = 0;

 protected:
  // Hides the window and wakes its loop, which then ends.
  virtual void stop() = 0;

  std::vector<std::unique_ptr<Control>> controls_;

 private:
  bool ended_ = false;
  int result_ = -1;
};

// The backend's window for the form, owned by parent's window if there is one.
std::unique_ptr<DialogWindow> MakeDialogWindow(CDialog& dialog, const DialogTemplate& form,
                                               DialogWindow* parent);

// Shows the box and returns at once: no box runs a loop on the caller's stack, so any number can
// be open. A box with an owner blocks that window until closed; one without blocks nothing.
// A box still open when keeper's window goes goes with it (keeper may be null). The box comes
// up where PlaceBox (box_placement.h) puts it beside keeper's window, never over the control
// inSight (0: none).
void ShowMessageBox(DialogWindow* owner, DialogWindow* keeper, std::u16string_view text,
                    std::u16string_view caption, unsigned type, unsigned inSight = 0);

// The icon resource with this id, or null.
std::unique_ptr<IconTag> LoadIconResource(unsigned id);

// False, having said why on standard error, where the program cannot show a window at all.
bool CanShowWindows(int argc, char** argv);
// Sets the toolkit up for the process; once.
void InitToolkit(int& argc, char** argv);
// The program's message loop, until the toolkit is told to quit.
void RunMessageLoop();
// The running executable's file name, without its folder.
std::u16string ExecutableFileName();

// Toolkit-free, in common/: the executable's file name without folder and extension.
std::u16string ProgramName();

}  // namespace fw::detail
