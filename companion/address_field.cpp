/*
 * Splits an option's text into number ranges, or keeps it whole as a single field text.
 * LooksLikeList decides which; a list then goes comma by comma through ParseItem and ParseNumber,
 * and one bad item refuses the whole text.
 */
#include "address_field.h"

#include <limits>

namespace companion {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool LooksLikeList(std::u16string_view text) {
  std::size_t i = text.find_first_not_of(u" \t\n\r\v\f");
  if (i == std::u16string_view::npos) return false;
  // Skips one sign, so "-5" stays a field text; "-5-7" is a list, and fails because ParseItem
  // finds no digits before its first hyphen.
  if (text[i] == u'+' || text[i] == u'-') ++i;
  return text.find_first_of(u",-", i) != std::u16string_view::npos;
}

std::optional<std::int32_t> ParseNumber(std::u16string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - u'0');
    // Tested after each digit, so the 64-bit value cannot overflow however many digits follow.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<AddressRange> ParseItem(std::u16string_view item) {
  const std::size_t dash = item.find(u'-');
  const std::optional<std::int32_t> first = ParseNumber(item.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::u16string_view::npos) return AddressRange{*first, *first};
  const std::optional<std::int32_t> last = ParseNumber(item.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return AddressRange{*first, *last};
}

}  // namespace

std::optional<AddressField> ParseAddressField(std::u16string_view text) {
  AddressField field;
  if (!LooksLikeList(text)) {
    field.text = text;
    return field;
  }
  while (true) {
    const std::size_t comma = text.find(u',');
    const std::optional<AddressRange> range = ParseItem(text.substr(0, comma));
    if (!range) return std::nullopt;
    field.ranges.push_back(*range);
    if (comma == std::u16string_view::npos) return field;
    // "1," leaves an empty text here, which the next round refuses.
    text.remove_prefix(comma + 1);
  }
}

}  // namespace companion
