// mz4ao's options, one row each: the parser, the usage and --help, and the
// tests that hold the man page and the bash completion to them all read these
// rows. A new option is a row here, its field in Invocation and its case in
// command_line.cpp's Fill; companion_tables_test then asks for its man page
// entry and its completion, and each command that takes it lists it in reads.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "numbers.h"
#include "resource.h"

namespace companion {

// In the order of kOptions.
enum class Option : unsigned {
  kSlot,
  kTotalChannels,
  kChannel,
  kValue,
  kTimeout,
  kFormat,
  kQuiet,
  kDryRun,
  kLog,
  kHelp,
  kVersion,
  kVerify,
  kNoVerify,
  kTolerance,
  kKeepGoing,
  kWatch,
  kCount,
};
inline constexpr std::size_t kOptionCount = 17;

// What an option's argument is, which decides how it is read.
enum class Argument {
  kNone,        // a flag
  kNumber,      // one whole decimal number within the row's bounds
  kNumberList,  // a list of them, with ranges
  kValue,       // a value the form's value rule takes
  kChoice,      // one of the row's choices
  kFileName,    // any non-empty text
  kDecimal,     // a decimal number of 0 or more, such as 0.1: digits and one decimal point
};

// Where --help lists the option.
enum class OptionGroup { kField, kOutput, kCheck, kProgram };

inline constexpr std::array<std::string_view, 4> kFormatChoices = {"text", "csv", "json", "plan"};

inline constexpr Bounds kCountBounds{1, 2147483647, "counts"};

// A row names only what it has: a flag leaves the argument's columns out.
struct OptionRow {
  Option id;
  std::string_view name;  // "--slot"
  char shortName = 0;     // 'q' for -q; 0 for none
  Argument argument = Argument::kNone;
  std::string_view metavar = {};   // the argument in the help: "LIST"; a choice shows its choices
  std::string_view needs = {};     // "a slot list", as in "--slot needs a slot list"
  const Bounds* bounds = nullptr;  // a number's or a list's
  std::span<const std::string_view> choices = {};  // a choice's
  unsigned field = 0;                              // the form's control it fills; 0 for none
  OptionGroup group = OptionGroup::kOutput;
  std::string_view help = {};  // one line; --help adds the bounds and the form's initial text
};

inline constexpr std::array<OptionRow, kOptionCount> kOptions = {{
    {.id = Option::kSlot,
     .name = "--slot",
     .argument = Argument::kNumberList,
     .metavar = "LIST",
     .needs = "a slot list",
     .bounds = &kSlotBounds,
     .field = IDC_SLOT,
     .group = OptionGroup::kField,
     .help = "the slot"},
    {.id = Option::kTotalChannels,
     .name = "--total-channels",
     .argument = Argument::kNumber,
     .metavar = "N",
     .needs = "a number of channels",
     .bounds = &kTotalChannelBounds,
     .field = IDC_TOTAL_CHANNELS,
     .group = OptionGroup::kField,
     .help = "the module's total channels"},
    {.id = Option::kChannel,
     .name = "--channel",
     .argument = Argument::kNumberList,
     .metavar = "LIST",
     .needs = "a channel list",
     .bounds = &kChannelBounds,
     .field = IDC_CHANNEL,
     .group = OptionGroup::kField,
     .help = "the channel"},
    {.id = Option::kValue,
     .name = "--value",
     .argument = Argument::kValue,
     .metavar = "VALUE",
     .needs = "a value",
     .field = IDC_AO_VALUE,
     .group = OptionGroup::kField,
     .help = "the value to write, a decimal number such as 3.5 or -10"},
    {.id = Option::kTimeout,
     .name = "--timeout",
     .argument = Argument::kNumber,
     .metavar = "N",
     .needs = "a timeout",
     .bounds = &kTimeoutBounds,
     .field = IDC_WDT_TIMEOUT,
     .group = OptionGroup::kField,
     .help = "the watchdog timeout in tenths of a second"},
    {.id = Option::kFormat,
     .name = "--format",
     .argument = Argument::kChoice,
     .needs = "a format",
     .choices = kFormatChoices,
     .help = "one line per run: addressed text (default), CSV with a header row, one JSON "
             "object per line, or with read-safe, read-poweron and get-wdt-config the rows of a "
             "plan that apply writes back"},
    {.id = Option::kQuiet,
     .name = "--quiet",
     .shortName = 'q',
     .help = "one line per address: the value alone, or an empty line for a failed run"},
    {.id = Option::kDryRun,
     .name = "--dry-run",
     .help = "print the library calls each run would make, and make none"},
    {.id = Option::kLog,
     .name = "--log",
     .argument = Argument::kFileName,
     .metavar = "FILE",
     .needs = "a file name",
     .help = "append one CSV line per run to FILE, the commissioning record"},
    {.id = Option::kHelp,
     .name = "--help",
     .shortName = 'h',
     .group = OptionGroup::kProgram,
     .help = "show this help and exit"},
    {.id = Option::kVersion,
     .name = "--version",
     .group = OptionGroup::kProgram,
     .help = "show the version and exit"},
    {.id = Option::kVerify,
     .name = "--verify",
     .group = OptionGroup::kCheck,
     .help = "read each write back, as an operation of its own; a value that differs fails the "
             "run"},
    {.id = Option::kNoVerify,
     .name = "--no-verify",
     .group = OptionGroup::kCheck,
     .help = "apply without reading back"},
    {.id = Option::kTolerance,
     .name = "--tolerance",
     .argument = Argument::kDecimal,
     .metavar = "X",
     .needs = "a tolerance",
     .group = OptionGroup::kCheck,
     .help = "how far a value read back may lie from the one written or planned (default 0: "
             "the same 32-bit float)"},
    {.id = Option::kKeepGoing,
     .name = "--keep-going",
     .group = OptionGroup::kCheck,
     .help = "apply every row, past a failed one"},
    {.id = Option::kWatch,
     .name = "--watch",
     .argument = Argument::kDecimal,
     .metavar = "SECONDS",
     .needs = "a number of seconds",
     .group = OptionGroup::kCheck,
     .help = "repeat a reading command this often, at least 0.1, until Ctrl-C"},
    {.id = Option::kCount,
     .name = "--count",
     .argument = Argument::kNumber,
     .metavar = "N",
     .needs = "a number of rounds",
     .bounds = &kCountBounds,
     .group = OptionGroup::kCheck,
     .help = "with --watch: this many rounds"},
}};

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (static_cast<std::size_t>(kOptions[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "kOptions is indexed by Option");

constexpr const OptionRow& RowOf(Option id) { return kOptions[static_cast<std::size_t>(id)]; }

// A set of options, such as those a command reads.
class OptionSet {
 public:
  constexpr OptionSet() = default;
  constexpr OptionSet(std::initializer_list<Option> options) {
    for (const Option option : options) bits_ |= Bit(option);
  }
  constexpr bool Has(Option option) const { return (bits_ & Bit(option)) != 0; }
  constexpr OptionSet operator|(OptionSet other) const { return OptionSet(bits_ | other.bits_); }

 private:
  static_assert(kOptionCount <= 64);
  constexpr explicit OptionSet(unsigned long long bits) : bits_(bits) {}
  static constexpr unsigned long long Bit(Option option) {
    return 1ull << static_cast<unsigned>(option);
  }
  unsigned long long bits_ = 0;
};

// The argument as the usage and --help show it: "LIST", "text|csv|json".
std::string ArgumentText(const OptionRow& row);

}  // namespace companion
