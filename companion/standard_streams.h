// The command line and the standard streams as the companion expects them on every platform.
#pragma once

#include <string>
#include <vector>

namespace companion {

// Standard output and error carry the bytes written: the trace lines end in CR LF already,
// and a text-mode stream would make that CR CR LF. The text written through WriteText ends its
// lines as the system's text files do (EndLinesAsTheSystemDoes).
void WriteStandardStreamsAsBytes();

// The program's arguments in UTF-8, which the option texts are read as. On Windows, /? is
// --help, as programs there take it.
std::vector<std::string> ArgumentsInUtf8(int argc, char* argv[]);

// Called as the program ends: when the program has its console to itself (started from
// Explorer, whose console closes as the program ends), its window is on the screen and its
// standard input is that console, says so and waits for a key, so that the text can be read.
// Does nothing elsewhere: not for a script's run, a hidden start, a service or redirected input.
void HoldOwnConsoleOpen();

}  // namespace companion
