// Text from outside (a path, a line of a file) in a message: control characters written out,
// so that the message stays on its line and no escape sequence reaches the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends the escape that stands for a character that must not be shown as it is, and tells
// whether it did: \n, \r, \t, \v, \f, other control characters (C0, DEL and C1) as \xHH, and
// the line and paragraph separators as \u2028 and \u2029. For text of any code unit.
template <typename String>
bool AppendEscape(char32_t c, String& out) {
  const auto append = [&](std::string_view ascii) {
    for (const char a : ascii) out.push_back(static_cast<typename String::value_type>(a));
  };
  switch (c) {
    case U'\n':
      append("\\n");
      return true;
    case U'\r':
      append("\\r");
      return true;
    case U'\t':
      append("\\t");
      return true;
    case U'\v':
      append("\\v");
      return true;
    case U'\f':
      append("\\f");
      return true;
    case U'\u2028':
      append("\\u2028");
      return true;
    case U'\u2029':
      append("\\u2029");
      return true;
    default:
      break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    append("\\x");
    append(kHex.substr((c >> 4) & 0xF, 1));
    append(kHex.substr(c & 0xF, 1));
    return true;
  }
  return false;
}

// UTF-8 text with AppendEscape's escapes; a byte that is no part of a well-formed UTF-8 sequence
// is written as \xHH too. A backslash stays as it is: Windows paths are full of them.
std::string VisibleText(std::string_view utf8);

}  // namespace platform
