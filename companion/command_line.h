// The companion's command line: one command per button of the form, the
// form's fields as strict options, and how the runs are reported. The rows of
// commands.h and options.h say what there is; this reads a line against them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commands.h"
#include "numbers.h"
#include "options.h"

namespace companion {

inline constexpr std::string_view kProgramName = "mz4ao";

enum class Format { kText, kCsv, kJson, kPlan };

// What the run does: one command over its addresses, or a plan's rows.
enum class Job { kCommand, kApply, kCompare };

struct Invocation {
  // Null with --help or --version alone.
  const CommandRow* command = nullptr;
  std::optional<std::string> operand;  // the command's positional argument, where it takes one
  bool help = false;
  bool version = false;
  bool dryRun = false;
  bool quiet = false;  // one line per address, the value alone
  Format format = Format::kText;
  Job job = Job::kCommand;
  std::string planPath;                // apply's and compare's, UTF-8; "-" for standard input
  bool verify = false;                 // each write read back as an operation of its own
  ExactDecimal tolerance;              // how far a value read back may lie from the one written
  bool keepGoing = false;              // apply: on past a failed row
  std::optional<double> watchSeconds;  // a reading command repeated, this far apart
  std::optional<std::int32_t> rounds;  // with watchSeconds; none until Ctrl-C
  std::optional<std::string> logPath;  // the commissioning record, UTF-8
  // The fields the command reads; the others stay empty. A reading command
  // takes the form's initial text for an address field not given.
  NumberList slots;
  NumberList channels;
  std::int32_t totalChannels = 0;
  std::u16string value;  // a text the value rule takes
  std::int32_t timeout = 0;
};

struct UsageError {
  std::string reason;  // one line, without the program name
};

// Reads argv as getopt_long does, and refuses an option given twice or one
// that took another option as its argument; makes no library call and prints nothing.
std::variant<Invocation, UsageError> ParseCommandLine(int argc, char* argv[]);

// The synopsis, and the full help that --help prints.
std::string UsageText();
std::string HelpText();

}  // namespace companion
