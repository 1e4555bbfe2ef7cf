// What both backends' main routines share.
#pragma once

namespace fw::detail {

// InitInstance, then Run or ExitInstance; 1 without an application object.
int RunApplication();

}  // namespace fw::detail
