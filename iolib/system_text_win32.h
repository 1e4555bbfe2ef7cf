// Windows's own text in the UTF-8 the programs write: a wide string, and the system's message
// for an error code, which FormatMessageA would give in the ANSI code page instead.
#pragma once

#include <string>
#include <string_view>

namespace iolib {

std::string Utf8(std::wstring_view text);

// The message without its closing period and line end, or "error N" when there is none.
std::string SystemMessage(unsigned long code);

}  // namespace iolib
