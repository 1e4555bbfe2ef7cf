// What one --slot or --channel option addresses: a single field text, read by
// the operations exactly as the form reads it, or a list of ranges such as
// "0-3" or "1,3,5".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

struct AddressRange {
  std::int32_t first;
  std::int32_t last;  // never below first
};

struct AddressField {
  std::u16string text;  // the typed text, when ranges is empty
  std::vector<AddressRange> ranges;

  bool IsList() const { return !ranges.empty(); }
};

// A text with a comma, or with a hyphen anywhere but as its leading sign, is a
// list: comma-separated items N or N-M of digits only, N <= M, each within the
// 32-bit range. nullopt when such a list is malformed; any other text is one
// field text.
std::optional<AddressField> ParseAddressField(std::u16string_view text);

}  // namespace companion
