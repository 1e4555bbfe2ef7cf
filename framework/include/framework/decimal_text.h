// Numbers as UTF-16 text: plain digits with a decimal point, whatever the locale.
#pragma once

#include <charconv>
#include <string>

namespace fw {

// A whole number, or a floating-point one in the given std::to_chars format and precision.
template <class Number, class... Format>
std::u16string DecimalText(Number value, Format... format) {
  char digits[400];  // room for the largest double in fixed notation
  const char* end = std::to_chars(digits, digits + sizeof digits, value, format...).ptr;
  return std::u16string(static_cast<const char*>(digits), end);
}

}  // namespace fw
