// The command line's numbers: strict, since no operator looks at the field
// before a script's slip reaches a module. The form keeps its lenient rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace companion {

// What a number option may hold: "slots are 1 to 7".
struct Bounds {
  std::int32_t low;
  std::int32_t high;
  std::string_view noun;  // plural: "slots"
};

inline constexpr Bounds kSlotBounds{1, 7, "slots"};  // the form's list
inline constexpr Bounds kChannelBounds{0, 63,
                                       "channels"};  // no module of the family has more than 64
inline constexpr Bounds kTotalChannelBounds{1, 64, "total channels"};
inline constexpr Bounds kTimeoutBounds{0, 2147483647, "timeouts"};

struct NumberRange {
  std::int32_t first;
  std::int32_t last;  // never below first
};

struct NumberList {
  std::vector<NumberRange> ranges;  // in the order given, never empty once parsed

  std::uint64_t Count() const;
};

// Digits only: no sign, blank, decimal point or trailing text, and not empty.
// The error is the reason, to follow the option's name.
std::variant<std::int32_t, std::string> ParseNumber(std::string_view text, const Bounds& bounds);

// Comma-separated items, each a number or a range a-b or a:b with a <= b.
std::variant<NumberList, std::string> ParseNumberList(std::string_view text, const Bounds& bounds);

// The text as a usage error quotes it: on one line, cut at 40 characters.
std::string Quoted(std::string_view text);

// A decimal number held as written, with no rounding: digits times a power of ten.
struct ExactDecimal {
  std::string digits;         // no leading or trailing zero; empty for zero
  std::int64_t exponent = 0;  // the number is digits x 10^exponent
  bool negative = false;
};

// Digits with at most one decimal point, as "0.1", "5" or ".5": no sign, blank or exponent.
std::optional<ExactDecimal> ParseExactDecimal(std::string_view text);

// Whether a float read from a module holds what was planned or written, within a tolerance
// measured from the planned value as a decimal. That decimal is the shortest that reads as
// the planned float (1.1 for 1.1 or 1.10: digits past a float's precision never reach the
// module). Any number within the tolerance of it, exactly, would be held by the module as
// the float nearest to it; the read passes when it is one of those floats, that is when it
// lies between the floats nearest planned - tolerance and planned + tolerance, both ends
// included. So 1.0 read passes 1.1 planned at 0.1, and the float of 1.1 passes 1.0 at 0.1,
// but a float above the one nearest 1.5 fails 1.0 at 0.5; a tolerance of 0 passes the
// planned float alone. A read that is no number never passes.
bool WithinTolerance(float read, float planned, const ExactDecimal& tolerance);

}  // namespace companion
