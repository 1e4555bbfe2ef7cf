// What the Win32 backend adds to the standard controls, so that they behave as the Qt
// backend's do: a combo box takes the mouse wheel only while it has the keyboard focus or
// its list is dropped down, and every field answers a screen reader with the name the form's
// data gives it (its label's text, or its own accessibleName).
#pragma once

#include "windows_api.h"
// windows_api.h first
#include "framework/program_resources.h"

namespace fw::detail {

// For the form's window, once its controls exist.
void AttachControlBehaviour(HWND form, const DialogTemplate& data);

}  // namespace fw::detail
