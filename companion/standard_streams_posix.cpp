#include "standard_streams.h"

namespace companion {

// POSIX streams have no text mode.
void WriteStandardStreamsAsBytes() {}

// A UTF-8 locale passes them as they are.
std::vector<std::string> ArgumentsInUtf8(int argc, char* argv[]) { return {argv, argv + argc}; }

// A terminal outlives the program.
void HoldOwnConsoleOpen() {}

}  // namespace companion
