// Text out to a standard stream as the reader at its end can read it.
#pragma once

#include <cstdio>
#include <string_view>

namespace companion {

// Writes UTF-8 text to the stream: to a Windows console through the console's own
// wide-character call, whatever its code page (a UTF-8 byte there would show as another
// character); to a file or pipe, and everywhere else, as the UTF-8 bytes themselves. On
// Windows each line ends in CR LF, as text files and csv do there.
// False when the text could not be written.
bool WriteText(std::FILE* stream, std::string_view utf8);

}  // namespace companion
