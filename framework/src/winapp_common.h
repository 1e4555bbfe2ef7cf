// What both backends' main routines share.
#pragma once

#include <optional>

namespace fw::detail {

// The application's answer to a command line that needs no window, if it gives one.
std::optional<int> AnswerWithoutWindow(int argc, char** argv);

// InitInstance, then Run or ExitInstance; 1 without an application object.
int RunApplication();

}  // namespace fw::detail
