/*
 * Turns a form's template and the focus state into names, spoken texts, commands and wheel
 * permission. Names and announcements share one label lookup and one blank-folding step. Nothing
 * is kept between calls, so their order is free.
 */
#include "form_rules.h"

#include "framework/styles.h"

namespace fw::detail {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The label that stands for the control with this id: the first whose labelFor is that id.
const ControlTemplate* LabelFor(const DialogTemplate& form, unsigned id) {
  // The result points into form.controls, so it holds only while that vector is unchanged.
  for (const ControlTemplate& label : form.controls) {
    if (label.kind == ControlClass::kStatic && label.labelFor == id) return &label;
  }
  return nullptr;
}

}  // namespace

std::u16string OneLine(std::u16string_view text) {
  std::u16string line;
  bool blank = false;
  for (const char16_t c : text) {
    if (IsBlank(c)) {
      // The space is only owed here and written before the next non-blank, so "  a \t b " gives "a
      // b" with nothing at either end.
      blank = !line.empty();
      continue;
    }
    if (blank) line += u' ';
    blank = false;
    line += c;
  }
  return line;
}

std::u16string AccessibleNameOf(const DialogTemplate& form, const ControlTemplate& control) {
  if (control.kind == ControlClass::kStatic) return {};
  if (!control.accessibleName.empty()) return OneLine(control.accessibleName);
  const ControlTemplate* label = LabelFor(form, control.id);
  return label != nullptr ? OneLine(label->text) : std::u16string();
}

std::u16string AnnouncementOf(const DialogTemplate& form, unsigned id, std::u16string_view text) {
  const ControlTemplate* label = LabelFor(form, id);
  if (label == nullptr) return std::u16string(text);
  // Only the label is folded; the text keeps its own blanks and line breaks.
  return OneLine(label->text) + u": " + std::u16string(text);
}

std::optional<unsigned> CommandForKey(FormKey key, const ControlTemplate* focus, bool listOpen) {
  if (listOpen) return std::nullopt;
  // Tested before the focus, so Escape cancels even on a focused button.
  if (key == FormKey::kEscape) return IDCANCEL;
  if (focus != nullptr && focus->kind == ControlClass::kButton) return focus->id;
  return IDOK;
}

bool WheelTurnsList(bool keyboardInBox, bool listOpen) { return keyboardInBox || listOpen; }

}  // namespace fw::detail
