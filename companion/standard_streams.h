// The command line and the standard streams as the companion expects them on every platform.
#pragma once

#include <string>
#include <vector>

namespace companion {

// Standard output and error carry the bytes written: the trace lines end in CR LF already,
// and a text-mode stream would make that CR CR LF.
void WriteStandardStreamsAsBytes();

// The program's arguments in UTF-8, which the option texts are read as.
std::vector<std::string> ArgumentsInUtf8(int argc, char* argv[]);

}  // namespace companion
