// What the shared form behaviour suite (form_suite.cpp) asks of a backend: each backend's form
// test program implements this driver through its toolkit, and the suite is written once
// against it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dialog.h"

struct PixelRect {
  int left, top, width, height;
  bool operator==(const PixelRect&) const = default;
};

enum class FormKey { kTab, kEnter, kEscape };

enum class BoxOwner { kNone, kForm, kOther };
enum class BoxIcon { kNone, kStop, kOther };

// An open message box as the operator sees it.
struct BoxView {
  const void* handle;  // the toolkit's window, for CloseBox
  std::u16string text;
  std::u16string caption;
  BoxOwner owner;
  BoxIcon icon;
  bool okOnly;  // one button, OK
};

class FormDriver {
 public:
  using Step = std::function<void()>;
  virtual ~FormDriver() = default;

  // Runs the dialog and, inside its loop, the steps in order, each once the loop has taken in what
  // the one before it sent. Returns the dialog's result; a form still open after the last step
  // fails the test and is ended.
  virtual int Run(fw::CDialog& dialog, const std::vector<Step>& steps) = 0;
  virtual bool FormOpen() = 0;

  virtual std::u16string Text(unsigned id) = 0;
  virtual void SetText(unsigned id, std::u16string_view text) = 0;
  // The command has run when this returns.
  virtual void Click(unsigned id) = 0;
  // The focus to the control, as Tab would bring it there, or by a click of the mouse.
  virtual void Focus(unsigned id, bool byMouse = false) = 0;
  // The control that holds the keyboard focus (the slot box also through its edit field); 0 if
  // none of the form's.
  virtual unsigned FocusedControl() = 0;
  // Pressed at the focus; in effect by the next step.
  virtual void Key(FormKey key) = 0;
  // The title bar's close box.
  virtual void CloseForm() = 0;
  virtual std::vector<std::u16string> ListItems(unsigned id) = 0;
  // -1 when no list item is selected.
  virtual int SelectedItem(unsigned id) = 0;
  virtual bool IsDefaultButton(unsigned id) = 0;

  // The form's client area and a control's place in it, in pixels, and what the window system
  // makes of a rectangle in dialog units.
  virtual PixelRect ClientRect() = 0;
  virtual PixelRect ControlRect(unsigned id) = 0;
  virtual PixelRect DialogUnitsToPixels(PixelRect units) = 0;
  // On the screen, in pixels: the work area where boxes may go, the form's frame, a control, and
  // a box's frame once the backend has put it in its place.
  virtual PixelRect ScreenArea() = 0;
  virtual PixelRect FormFrame() = 0;
  virtual PixelRect ControlOnScreen(unsigned id) = 0;
  virtual PixelRect BoxFrame(const BoxView& box) = 0;

  // Waits (boundedly) for a box to be open; any one if several are.
  virtual std::optional<BoxView> WaitBox() = 0;
  // Presses its OK and waits (boundedly) until it and its hold on the form have gone.
  virtual void CloseBox(const BoxView& box) = 0;
  // Waits (boundedly) for that many boxes to exist, open, and says how many do; a closed box
  // must be gone, not hidden.
  virtual std::size_t OpenBoxes(std::size_t expected) = 0;
  // The same wait, and the boxes that are open.
  virtual std::vector<BoxView> OpenBoxViews(std::size_t expected) = 0;
  // Whether the form takes input now (an owned box blocks it).
  virtual bool FormTakesInput() = 0;
  // The executable's file name without folder and extension.
  virtual std::u16string ExecutableStem() = 0;
  // How many boxes the many-boxes case opens at once.
  virtual std::size_t ManyBoxes() = 0;

  // Notches of the mouse wheel with the pointer over the control.
  virtual void Wheel(unsigned id, int notches) = 0;
  // As the platform's accessibility interface reports them.
  virtual std::u16string AccessibleName(unsigned id) = 0;
  virtual std::u16string AccessibleValue(unsigned id) = 0;
  // The texts of the labels the field is tied to, where the platform's interface ties them.
  virtual std::vector<std::u16string> AccessibleLabels(unsigned id) = 0;
  virtual std::optional<std::string> LacksLabelRelations() { return std::nullopt; }
};

// The backend's driver, defined by its form test program.
FormDriver& Driver();
