// mz4ao's commands, one row each, keyed by the form's button whose operation
// the command runs: the parser, --help and the completion's test read them.
#pragma once

#include <array>
#include <string_view>

#include "options.h"
#include "resource.h"

namespace companion {

struct CommandRow {
  std::string_view name;
  unsigned button;  // the form's button whose operation it runs; 0 for none
  OptionSet reads;  // every option it takes but --help and --version
  // A positional argument after the command ("PLAN"), as help shows it; empty for none.
  std::string_view operand;
  std::string_view summary;  // one line, for help
  bool changesModule;        // writes, clears or (re)configures something on the module
  bool tracesModuleQuery;    // writes the module query's trace to standard error
};

// The options of every run; each command adds its fields.
inline constexpr OptionSet kRunOptions = {Option::kFormat, Option::kQuiet, Option::kDryRun,
                                          Option::kLog};
inline constexpr OptionSet kChannelAddress = {Option::kSlot, Option::kTotalChannels,
                                              Option::kChannel};
inline constexpr OptionSet kModuleAddress = {Option::kSlot};
inline constexpr OptionSet kValueField = {Option::kValue};
inline constexpr OptionSet kTimeoutField = {Option::kTimeout};
// A write that can be read back; a read that can be repeated.
inline constexpr OptionSet kVerified = {Option::kVerify, Option::kTolerance};
inline constexpr OptionSet kWatched = {Option::kWatch, Option::kCount};
inline constexpr OptionSet kPlanRun = {Option::kFormat, Option::kDryRun, Option::kLog,
                                       Option::kTolerance};

// Reads a library file, not a module: main runs it before any option is read.
inline constexpr std::string_view kCheckLibrary = "check-library";

// The last two columns, named.
constexpr bool kChanges = true, kReadsOnly = false;
constexpr bool kTraces = true, kNoTrace = false;

inline constexpr std::array kCommands = {
    CommandRow{"read-poweron", IDC_READ_POWERON, kChannelAddress | kRunOptions | kWatched, "",
               "ask the module its name, then read the channel's power-on value", kReadsOnly,
               kTraces},
    CommandRow{"write-poweron", IDC_WRITE_POWERON,
               kChannelAddress | kValueField | kRunOptions | kVerified, "",
               "write --value as the channel's power-on value", kChanges, kNoTrace},
    CommandRow{"read-safe", IDC_READ_SAFE, kChannelAddress | kRunOptions | kWatched, "",
               "read the channel's safe value", kReadsOnly, kNoTrace},
    CommandRow{"write-safe", IDC_WRITE_SAFE,
               kChannelAddress | kValueField | kRunOptions | kVerified, "",
               "write --value as the channel's safe value", kChanges, kNoTrace},
    CommandRow{"write-ao", IDC_WRITE_AO, kChannelAddress | kValueField | kRunOptions | kVerified,
               "", "write --value to the channel's output", kChanges, kNoTrace},
    CommandRow{"read-ao", IDC_READ_AO, kChannelAddress | kRunOptions | kWatched, "",
               "read the channel's output", kReadsOnly, kNoTrace},
    CommandRow{"clear", IDC_CLEAR, kChannelAddress | kRunOptions | kVerified, "",
               "write 0.0 to the channel's output", kChanges, kNoTrace},
    CommandRow{"config-wdt", IDC_CONFIG_WDT,
               kModuleAddress | kTimeoutField | kRunOptions | kVerified, "",
               "set the module's watchdog timeout from --timeout", kChanges, kNoTrace},
    CommandRow{"get-wdt-config", IDC_GET_WDT_CONFIG, kModuleAddress | kRunOptions | kWatched, "",
               "read the module's watchdog timeout back", kReadsOnly, kNoTrace},
    CommandRow{"reset-wdt", IDC_RESET_WDT, kModuleAddress | kRunOptions, "",
               "clear a tripped watchdog and restart its countdown", kChanges, kNoTrace},
    CommandRow{"refresh-wdt", IDC_REFRESH_WDT, kModuleAddress | kRunOptions, "",
               "restart the watchdog's countdown", kChanges, kNoTrace},
    CommandRow{"apply", 0, kPlanRun | OptionSet{Option::kNoVerify, Option::kKeepGoing}, "PLAN",
               "write each row of a plan file (- reads standard input)", kChanges, kNoTrace},
    CommandRow{"compare", 0, kPlanRun, "PLAN",
               "report each difference of the module from a plan file", kReadsOnly, kNoTrace},
    CommandRow{kCheckLibrary,
               0,
               {},
               "[PATH]",
               "which package a library file fits, read without loading it",
               kReadsOnly,
               kNoTrace},
};

// The commands that address a channel, not only a module.
constexpr bool AddressesChannel(const CommandRow& command) {
  return command.reads.Has(Option::kChannel);
}

}  // namespace companion
