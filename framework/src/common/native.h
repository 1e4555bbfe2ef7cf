// What a backend is: all that CDialog, CWinApp and the control wrappers ask of a window system.
// A backend (qt/, win32/, or a new one) implements the three classes below and defines
// TheBackend(); everything above them is written once, in common/, and so are the rules that
// must not differ between backends (form_rules.h: names, keys, the wheel; box_placement.h: where
// boxes come up). A backend only asks its toolkit what those rules need and does what they say.
//
// What every backend must do:
// - Controls: one per template entry, made in template order, which is also the tab order (only
//   entries with WS_TABSTOP take the focus by Tab; labels never take it), each at the rectangle
//   its dialog units give in the template's font: a quarter of the font's average character
//   width across, an eighth of its height down, each number rounded on its own. A drop-down
//   box's template height includes its open list; closed, it is no taller. Register each with
//   DialogWindow::addControl in that order.
// - Texts cross as UTF-16, unchanged. The drop-down box's typed text is its text and never joins
//   its list; adding an item selects nothing and keeps the typed text.
// - Names for assistive technology: AccessibleNameOf for every control; a label tied to its field
//   where the platform has that relation.
// - Keys: Enter and Escape pressed in the form's window go to DialogWindow::pressKey with the
//   control that has the focus and whether an open list holds it; a key it does not use stays the
//   toolkit's. The close box is Cancel (IDCANCEL); a button's click is its id.
// - The wheel over a drop-down box: only where WheelTurnsList says so; otherwise it reaches no
//   window, the form included.
// - Boxes: shown and returned from at once, with no loop of their own on the caller's stack. An
//   owned box blocks its form until closed; an ownerless one blocks nothing and comes to the
//   front. Each comes up where the form's BoxCascade places it beside the form (in screen pixels,
//   its frame included), never over the control a refusal quotes, and each goes when its form's
//   window goes.
// - The Win32 backend calls only what CE's COREDLL exports (win32/coredll_exports.txt), but for
//   the few in win32/desktop_only_calls.txt, each with what CE does instead; a test holds the
//   32-bit build to both lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "form_rules.h"
#include "framework/program_resources.h"
#include "framework/winapp.h"

namespace fw {

class CDialog;

// An icon the application has loaded (what HICON points at): the resource it came from. The
// backend keeps the window system's images of it, at every size, for the life of the process.
struct LoadedIcon {
  unsigned resourceId;
};

}  // namespace fw

namespace fw::detail {

// One control of a form's window, as the wrappers and the text services see it.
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

// A message box as the framework asks for it.
struct BoxRequest {
  std::u16string text;
  std::u16string caption;
  unsigned type = 0;     // MB_OK, with MB_ICONSTOP for the stop sign
  bool owned = false;    // blocks the form that shows it until closed
  unsigned inSight = 0;  // a control the box must leave in sight (0: none)
};

// The window of one form.
class DialogWindow {
 public:
  explicit DialogWindow(CDialog& dialog) : dialog_(dialog) {}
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
    for (Control* control : controls_) {
      if (control->id() == id) return control;
    }
    return nullptr;
  }
  // The large icon or the small one, of an icon the backend has loaded; a backend with one icon
  // of all sizes takes either.
  virtual void setIcon(const LoadedIcon& icon, bool bigIcon) = 0;
  // Has a screen reader speak the control's new text now, without moving the focus: by what
  // the window system's assistive technology speaks unprompted.
  virtual void announce(unsigned controlId, std::u16string_view text) = 0;
  // The box, kept by this form: see the file's head.
  virtual void showBox(const BoxRequest& box) = 0;
  // The window of another form, owned by this one.
  virtual std::unique_ptr<DialogWindow> makeOwnedWindow(CDialog& dialog,
                                                        const DialogTemplate& form) = 0;

 protected:
  // Hides the window at once and wakes its loop, which then ends; called by end(), from inside
  // a command or from outside any message.
  virtual void stop() = 0;

  // In template order, as the backend makes them; the backend owns them.
  void addControl(Control& control) { controls_.push_back(&control); }
  void forgetControls() { controls_.clear(); }

  // Runs the command through the dialog's tables (CDialog::DispatchCommand).
  void dispatch(unsigned id, unsigned code);
  // A key pressed in the form's window, by CommandForKey: true when it gave a command and is
  // used up; false leaves it to the toolkit.
  bool pressKey(FormKey key, const Control* focus, bool listOpen);

 private:
  CDialog& dialog_;
  std::vector<Control*> controls_;
  bool ended_ = false;
  int result_ = -1;
};

// The backend's services for the whole process.
class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // False, having said why on standard error, where the program cannot show a window at all.
  virtual bool canShowWindows(int argc, char** argv) = 0;
  // Sets the toolkit up for the process; once.
  virtual void initToolkit(int& argc, char** argv) = 0;
  // The program's message loop, until the toolkit is told to quit.
  virtual void runMessageLoop() = 0;
  // The running executable's file name, without its folder.
  virtual std::u16string executableFileName() = 0;
  // Loads the icon resource with this id, once, and keeps it; false if there is none.
  virtual bool loadIcon(unsigned id) = 0;
  // A top-level window for the form.
  virtual std::unique_ptr<DialogWindow> makeWindow(CDialog& dialog, const DialogTemplate& form) = 0;
  // A box for a dialog that has no window (it is not running): ownerless, placed by the window
  // system, and going only with the process.
  virtual void showBoxWithoutForm(const BoxRequest& box) = 0;
};

// The process's backend, defined by the backend.
Backend& TheBackend();

// Toolkit-free, in common/: the executable's file name without folder and extension.
std::u16string ExecutableStem();

}  // namespace fw::detail
