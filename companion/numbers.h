// The command line's numbers: strict, since no operator looks at the field
// before a script's slip reaches a module. The form keeps its lenient rule.
#pragma once

#include <cstdint>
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

}  // namespace companion
