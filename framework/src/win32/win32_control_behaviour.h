// What the Win32 backend adds to the standard controls, so that they behave as the Qt
// backend's do: a combo box takes the mouse wheel only while it has the keyboard focus or
// its list is dropped down, and every field answers a screen reader with the name the form's
// data gives it (its label's text, or its own accessibleName).
#pragma once

#include "windows_api.h"
// windows_api.h first
#include "framework/program_resources.h"
#include "win32_control.h"

namespace fw::detail {

// For each control of the form's window, once they all exist: the name a screen reader hears, and
// the wheel rule of a drop-down box (form_rules.h).
void AttachControlBehaviour(const DialogTemplate& form, const Win32Control& control);

}  // namespace fw::detail
