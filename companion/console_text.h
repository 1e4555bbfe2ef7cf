// Text out to a standard stream as the reader at its end can read it.
#pragma once

#include <cstdio>
#include <string_view>

namespace companion {

// Writes UTF-8 text to the stream: to a Windows console through the console's own
// wide-character call, whatever its code page (a UTF-8 byte there would show as another
// character); to a file or pipe, and everywhere else, as the UTF-8 bytes themselves. A stream
// given to EndLinesAsTheSystemDoes gets the system's line ends. False when the text could not
// be written.
bool WriteText(std::FILE* stream, std::string_view utf8);

// From now on WriteText ends the stream's lines as text files end them here: on Windows each
// LF becomes CR LF, as text and csv files there have it (a CR LF written as such stays one); on
// POSIX they stay LF. For the standard streams of a program; a stream a caller owns keeps what
// it is given.
void EndLinesAsTheSystemDoes(std::FILE* stream);

}  // namespace companion
