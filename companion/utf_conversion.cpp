/*
 * Converts between UTF-8 and UTF-16, mending bad UTF-8 first because utf8to16 throws on it.
 */
#include "utf_conversion.h"

#include <utf8.h>

namespace companion {

std::u16string FromUtf8(std::string_view text) {
  return utf8::utf8to16(utf8::replace_invalid(text));
}

std::string ToUtf8(std::u16string_view text) { return utf8::utf16to8(text); }

}  // namespace companion
