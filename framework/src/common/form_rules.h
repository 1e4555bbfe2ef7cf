// How a form answers the operator, the same on every backend: which name assistive technology
// hears for a control, what Enter and Escape do, and when the wheel may turn a drop-down box.
// Plain functions of the template and of what the backend reads off its toolkit, so a backend
// only asks its toolkit and never re-derives a rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/program_resources.h"

namespace fw::detail {

// The text on one line: each run of blanks (space, tab, line feed, vertical tab, form feed,
// carriage return) is one space, and none lead or trail. Every other character stays as it is,
// the no-break space among them: it is there so that the words around it stay together.
std::u16string OneLine(std::u16string_view text);

// The name a screen reader hears for the control: its own accessibleName, else the text of the
// label that stands for it (the first whose labelFor is its id); each on one line. Empty for a
// label, and for a control with neither.
std::u16string AccessibleNameOf(const DialogTemplate& form, const ControlTemplate& control);

// What a screen reader hears of a text put into the field with this id: after the field's label
// (on one line) and a colon, as a reader names a focused field, so that a bare number says what
// it is; the text alone for a field without a label (the result field, whose texts name their
// operation).
std::u16string AnnouncementOf(const DialogTemplate& form, unsigned id, std::u16string_view text);

enum class FormKey { kEnter, kEscape };

// The command (a control id, clicked) that a key pressed in the form's window gives: Escape the
// form's Cancel; Enter the focused button's click, and the form's OK from anywhere else. None
// while the focus holds an open list, which takes the key itself (to close). focus is the
// form's control that has the keyboard focus, directly or through a part of its own (the edit
// field of a drop-down box); null when none has.
std::optional<unsigned> CommandForKey(FormKey key, const ControlTemplate* focus, bool listOpen);

// Whether the mouse wheel may change what a drop-down box holds: only while the keyboard is in
// the box (or its edit field) or its list is open. A wheel turned over it on the way elsewhere
// would otherwise silently change what the next operation addresses. Where it may not, the wheel
// goes to no window at all, the form included.
bool WheelTurnsList(bool keyboardInBox, bool listOpen);

}  // namespace fw::detail
