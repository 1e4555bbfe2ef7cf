/*
 * Decides names, keys and the wheel from plain values alone, with no state kept between calls.
 */
#include "form_rules.h"

#include "framework/styles.h"

namespace fw::detail {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

std::u16string OneLine(std::u16string_view text) {
  std::u16string line;
  bool blank = false;
  for (const char16_t c : text) {
    if (IsBlank(c)) {
      // A blank is only noted here and written once another character follows, so leading and
      // trailing runs vanish: "  a \n b " becomes "a b".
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
  for (const ControlTemplate& label : form.controls) {
    if (label.kind == ControlClass::kStatic && label.labelFor == control.id)
      return OneLine(label.text);
  }
  return {};
}

std::optional<unsigned> CommandForKey(FormKey key, const ControlTemplate* focus, bool listOpen) {
  // Must come first: with a list open, Escape would otherwise cancel the whole form instead of
  // closing the list.
  if (listOpen) return std::nullopt;
  if (key == FormKey::kEscape) return IDCANCEL;
  if (focus != nullptr && focus->kind == ControlClass::kButton) return focus->id;
  return IDOK;
}

bool WheelTurnsList(bool keyboardInBox, bool listOpen) { return keyboardInBox || listOpen; }

}  // namespace fw::detail
