/*
 * Turns command-line text into whole numbers within given bounds, or into a message saying what is
 * wrong with it. ParseNumberList splits its text at commas and has ParseNumber check both ends of
 * each item, so single numbers and ranges obey the same bounds.
 */
#include "numbers.h"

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

}  // namespace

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
