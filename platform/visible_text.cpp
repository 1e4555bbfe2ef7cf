#include "visible_text.h"

#include <cstdint>
#include <utility>

namespace platform {

namespace {

// The code point of the well-formed UTF-8 sequence at the start of text and its length, or a
// length of 0 when none starts there.
std::pair<char32_t, std::size_t> Decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0, lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u, lowest = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no characters.
  if (c < lowest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {0, 0};
  return {c, length};
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [c, length] = Decode(utf8);
    if (length == 0) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto b = static_cast<std::uint8_t>(utf8[0]);
      shown.append("\\x").append(1, kHex[b >> 4]).append(1, kHex[b & 0xF]);
      utf8.remove_prefix(1);
      continue;
    }
    if (!AppendEscape(c, shown)) shown.append(utf8.substr(0, length));
    utf8.remove_prefix(length);
  }
  return shown;
}

}  // namespace platform
