// Text from outside shown in a message: any bytes. What comes out holds no control character,
// no line separator and no byte outside well-formed UTF-8, shows again as itself, and keeps
// well-formed text without controls as it was.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "visible_text.h"

namespace {

// Whether every byte of text is printable: ASCII from space to '~', or a part of a well-formed
// UTF-8 sequence of a character that is neither a C1 control nor a line or paragraph separator.
bool IsPlain(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return false;
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return false;
    char32_t c = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < lowest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    if (c <= 0x9F || c == 0x2028 || c == 0x2029) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = platform::VisibleText(text);
  if (!IsPlain(shown)) std::abort();
  if (platform::VisibleText(shown) != shown) std::abort();
  if (IsPlain(text) && shown != text) std::abort();
  return 0;
}
