#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "frame.h"
#include "utf_conversion.h"

namespace companion {

namespace {

constexpr std::string_view kEmpty = "an empty text is no number";

std::string OutsideBounds(std::string_view text, const Bounds& bounds) {
  return Quoted(text) + " is out of range: " + std::string(bounds.noun) + " are " +
         std::to_string(bounds.low) + " to " + std::to_string(bounds.high);
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Digits with at most one decimal point, times 10^exponent; nullopt for anything else.
std::optional<ExactDecimal> Exactly(std::string_view mantissa, std::int64_t exponent,
                                    bool negative) {
  const std::size_t point = mantissa.find('.');
  if (mantissa.empty() || mantissa == "." ||
      mantissa.find_first_not_of("0123456789.") != std::string_view::npos ||
      point != mantissa.rfind('.'))
    return std::nullopt;
  ExactDecimal number;
  number.negative = negative;
  number.digits.reserve(mantissa.size());
  for (const char c : mantissa) {
    if (c != '.') number.digits += c;
  }
  if (point != std::string_view::npos)
    exponent -= static_cast<std::int64_t>(mantissa.size() - point - 1);
  const std::size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) return ExactDecimal{};
  const std::size_t last = number.digits.find_last_not_of('0');
  number.exponent = exponent + static_cast<std::int64_t>(number.digits.size() - last - 1);
  number.digits = number.digits.substr(first, last - first + 1);
  return number;
}

// The shortest decimal that reads as the float: the value a plan or --value wrote, to the
// precision a float keeps.
std::optional<ExactDecimal> ShortestOf(float value) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  if (error != std::errc()) return std::nullopt;
  std::string_view written(text, static_cast<std::size_t>(end - text));
  const bool negative = written.starts_with('-');
  if (negative) written.remove_prefix(1);
  const std::size_t e = written.find('e');
  if (e == std::string_view::npos) return std::nullopt;  // an infinity or no number
  std::string_view power = written.substr(e + 1);
  const bool below = power.starts_with('-');
  if (below || power.starts_with('+')) power.remove_prefix(1);
  std::int64_t exponent = 0;
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  return Exactly(written.substr(0, e), below ? -exponent : exponent, negative);
}

// Whether a's digits, lined up at the same exponent as b's, make the larger number.
bool LargerDigits(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// a + b, exactly.
ExactDecimal Sum(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.digits.empty()) return b;
  if (b.digits.empty()) return a;
  const std::int64_t exponent = std::min(a.exponent, b.exponent);
  std::string x = a.digits + std::string(static_cast<std::size_t>(a.exponent - exponent), '0');
  std::string y = b.digits + std::string(static_cast<std::size_t>(b.exponent - exponent), '0');
  bool negative = a.negative;
  if (a.negative != b.negative && LargerDigits(y, x)) {
    std::swap(x, y);
    negative = b.negative;
  }
  // Digit by digit from the last, x the larger where they differ in sign.
  std::string digits(std::max(x.size(), y.size()) + 1, '0');
  int carry = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int dx = i < x.size() ? x[x.size() - 1 - i] - '0' : 0;
    const int dy = i < y.size() ? y[y.size() - 1 - i] - '0' : 0;
    int digit = a.negative == b.negative ? dx + dy + carry : dx - dy - carry;
    carry = 0;
    if (digit >= 10) {
      digit -= 10;
      carry = 1;
    } else if (digit < 0) {
      digit += 10;
      carry = 1;
    }
    digits[digits.size() - 1 - i] = static_cast<char>('0' + digit);
  }
  return *Exactly(digits, exponent, negative);
}

// The float nearest the number, as a value written is read: ties to the even float, an
// infinity past the largest float.
float Nearest(const ExactDecimal& number) {
  const float sign = number.negative ? -1.0f : 1.0f;
  if (number.digits.empty()) return sign * 0.0f;
  const std::string text = number.digits + "e" + std::to_string(number.exponent);
  float nearest = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), nearest,
                                            std::chars_format::scientific);
  if (error == std::errc::result_out_of_range) {
    const bool large = static_cast<std::int64_t>(number.digits.size()) + number.exponent > 0;
    nearest = large ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return sign * nearest;
}

}  // namespace

std::optional<ExactDecimal> ParseExactDecimal(std::string_view text) {
  return Exactly(text, 0, false);
}

bool WithinTolerance(float read, float planned, const ExactDecimal& tolerance) {
  const std::optional<ExactDecimal> written = ShortestOf(planned);
  if (!written || std::isnan(read)) return false;
  ExactDecimal below = tolerance;
  below.negative = !tolerance.negative;
  return Nearest(Sum(*written, below)) <= read && read <= Nearest(Sum(*written, tolerance));
}

// Overlaps are counted each time: "1-3,2" gives 3 + 1 = 4.
std::uint64_t NumberList::Count() const {
  std::uint64_t count = 0;
  for (const NumberRange& range : ranges) count += std::uint64_t(range.last - range.first) + 1;
  return count;
}

std::string Quoted(std::string_view text) {
  return ToUtf8(operations::QuotedOnOneLine(FromUtf8(text)));
}

// Signs and spaces are refused, as only digits pass. Adding digits stops once the value exceeds
// the upper bound, so long input cannot overflow: with a bound of 255, "99999" stops at 999 and is
// reported as out of range.
std::variant<std::int32_t, std::string> ParseNumber(std::string_view text, const Bounds& bounds) {
  if (text.empty()) return std::string(kEmpty);
  std::int64_t value = 0;
  if (!IsDigits(text)) return Quoted(text) + " is not a whole decimal number";
  for (const char c : text) {
    // Past the 32-bit range it is out of bounds whatever the digits that follow.
    if (value <= bounds.high) value = value * 10 + (c - '0');
  }
  if (value < bounds.low || value > bounds.high) return OutsideBounds(text, bounds);
  return static_cast<std::int32_t>(value);
}

// "1-3,7" gives the ranges 1 to 3 and 7 to 7, in the order written. The first error ends the
// parsing, and no partial list is returned.
std::variant<NumberList, std::string> ParseNumberList(std::string_view text, const Bounds& bounds) {
  if (text.empty()) return std::string(kEmpty);
  NumberList list;
  for (std::string_view rest = text;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // Also catches a comma at the end: after "1," the rest is empty and the loop runs once more.
    if (item.empty()) return Quoted(text) + " has an empty item";
    const std::size_t dash = item.find_first_of("-:");
    const std::string_view firstText = item.substr(0, dash);
    const std::string_view lastText =
        dash == std::string_view::npos ? firstText : item.substr(dash + 1);
    // Checked before the ends are parsed, so that "1-" or "1-2-3" is quoted whole in the message
    // and not just by its faulty half.
    if (dash != std::string_view::npos && !(IsDigits(firstText) && IsDigits(lastText)))
      return Quoted(item) + " is neither a number nor a range a-b or a:b";
    const auto first = ParseNumber(firstText, bounds);
    if (const auto* error = std::get_if<std::string>(&first)) return *error;
    const auto last = ParseNumber(lastText, bounds);
    if (const auto* error = std::get_if<std::string>(&last)) return *error;
    const NumberRange range{std::get<std::int32_t>(first), std::get<std::int32_t>(last)};
    if (range.last < range.first) return "the range " + Quoted(item) + " runs backwards";
    list.ranges.push_back(range);
    if (comma == std::string_view::npos) return list;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace companion
