// What both backends' dialogs share and no window system touches.
#pragma once

#include "framework/resource.h"
#include "framework/wnd.h"

namespace fw::detail {

// The program's form with this id, or null.
const DialogTemplate* FindTemplate(unsigned id);

// After a dialog's window is gone: if it was the main window, the
// application no longer has one.
void ForgetMainWindow(const CWnd& dialog);

}  // namespace fw::detail
