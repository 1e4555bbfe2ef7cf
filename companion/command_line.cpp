#include "command_line.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>

#include "frame.h"
#include "plan.h"
#include "resource.h"
#include "text.h"

namespace companion {

namespace {

// Values past any character, so they cannot clash with short options.
enum OptionId : int {
  kSlot = 0x100,
  kTotalChannels,
  kChannel,
  kValue,
  kTimeout,
  kFormat,
  kLog,
  kDryRun,
  kVersion,
  kVerify,
  kNoVerify,
  kTolerance,
  kKeepGoing,
  kWatch,
  kCount,
};

constexpr int kHelp = 'h';
constexpr int kQuiet = 'q';

constexpr std::array<option, 18> kOptions = {{
    {"slot", required_argument, nullptr, kSlot},
    {"total-channels", required_argument, nullptr, kTotalChannels},
    {"channel", required_argument, nullptr, kChannel},
    {"value", required_argument, nullptr, kValue},
    {"timeout", required_argument, nullptr, kTimeout},
    {"format", required_argument, nullptr, kFormat},
    {"log", required_argument, nullptr, kLog},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"verify", no_argument, nullptr, kVerify},
    {"no-verify", no_argument, nullptr, kNoVerify},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"keep-going", no_argument, nullptr, kKeepGoing},
    {"watch", required_argument, nullptr, kWatch},
    {"count", required_argument, nullptr, kCount},
    {nullptr, 0, nullptr, 0},
}};

// '-': non-options come back in place, as option 1, whatever POSIXLY_CORRECT
// says; ':': a missing argument is told apart from an unknown option.
constexpr char kShortOptions[] = "-:hq";

const option* FindOption(int id) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && o.val == id) return &o;
  }
  return nullptr;
}

std::string OptionName(int id) {
  if (const option* o = FindOption(id)) return std::string("--") + o->name;
  return std::string("-") + static_cast<char>(id);
}

bool TakesNoArgument(int id) {
  const option* o = FindOption(id);
  return o != nullptr && o->has_arg == no_argument;
}

// getopt_long says only '?' for "--t", which two options begin with.
std::string UnknownOption(std::string_view argument) {
  if (!argument.starts_with("--")) return "unknown option '" + std::string(argument) + "'";
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const option& o : kOptions) {
    if (o.name != nullptr && std::string_view(o.name).starts_with(name)) {
      matches += (count++ == 0 ? "" : ", ") + std::string("--") + o.name;
    }
  }
  if (count > 1) return "option '--" + std::string(name) + "' is ambiguous: " + matches;
  return "unknown option '--" + std::string(name) + "'";
}

std::u16string_view InitialTextOf(unsigned id) {
  for (const InitialText& initial : kInitialTexts) {
    if (initial.id == id) return initial.text;
  }
  return {};
}

// The fields as options, with the control each stands for.
struct FieldOption {
  int id;
  unsigned control;
};
constexpr FieldOption kFieldOptions[] = {
    {kSlot, IDC_SLOT},      {kTotalChannels, IDC_TOTAL_CHANNELS}, {kChannel, IDC_CHANNEL},
    {kValue, IDC_AO_VALUE}, {kTimeout, IDC_WDT_TIMEOUT},
};

bool Reads(const operations::OperationEntry& command, int id) {
  switch (id) {
    case kSlot:
      return true;
    case kTotalChannels:
    case kChannel:
      return command.addressesChannel;
    case kValue:
      return command.readsValue;
    case kTimeout:
      return command.readsTimeout;
    default:
      return false;
  }
}

// The option texts as given, by option id.
struct Given {
  std::optional<std::string> texts[kTimeout - kSlot + 1];
  std::optional<std::string>& operator[](int id) { return texts[id - kSlot]; }
};

template <typename T>
std::optional<UsageError> Take(std::variant<T, std::string> parsed, int id, T& into) {
  if (auto* error = std::get_if<std::string>(&parsed))
    return UsageError{OptionName(id) + ": " + *error};
  into = std::move(std::get<T>(parsed));
  return std::nullopt;
}

// Checks every given text, and fills what the command reads; a reading
// command's address defaults to the form's initial texts.
std::optional<UsageError> ReadFields(Given& given, Invocation& invocation) {
  const operations::OperationEntry* command = invocation.command;
  auto text = [&](int id) -> std::string {
    if (given[id]) return *given[id];
    for (const FieldOption& field : kFieldOptions) {
      if (field.id == id) return ToUtf8(InitialTextOf(field.control));
    }
    return {};
  };
  // Syntax first, even where the command does not read the field, so that a
  // malformed option is named as such whatever else is wrong.
  for (const FieldOption& field : kFieldOptions) {
    if (!given[field.id]) continue;
    std::optional<UsageError> error;
    NumberList list;
    std::int32_t number = 0;
    switch (field.id) {
      case kSlot:
        error = Take(ParseNumberList(*given[field.id], kSlotBounds), field.id, list);
        break;
      case kChannel:
        error = Take(ParseNumberList(*given[field.id], kChannelBounds), field.id, list);
        break;
      case kTotalChannels:
        error = Take(ParseNumber(*given[field.id], kTotalChannelBounds), field.id, number);
        break;
      case kTimeout:
        error = Take(ParseNumber(*given[field.id], kTimeoutBounds), field.id, number);
        break;
      case kValue:
        if (!operations::ParseValueText(FromUtf8(*given[field.id])))
          return UsageError{ToUtf8(operations::InvalidValueMessage(FromUtf8(*given[field.id])))};
        break;
    }
    if (error) return error;
  }
  if (command == nullptr) return std::nullopt;

  std::string missing;
  for (const FieldOption& field : kFieldOptions) {
    if (given[field.id] && !Reads(*command, field.id))
      return UsageError{std::string(command->command) + " does not read " + OptionName(field.id)};
    if (!given[field.id] && Reads(*command, field.id) && command->changesModule)
      missing += (missing.empty() ? "" : ", ") + OptionName(field.id);
  }
  if (!missing.empty()) {
    return UsageError{std::string(command->command) +
                      " changes the module, so every field it reads must be given: "
                      "missing " +
                      missing};
  }
  std::optional<UsageError> error =
      Take(ParseNumberList(text(kSlot), kSlotBounds), kSlot, invocation.slots);
  if (!error && command->addressesChannel) {
    error = Take(ParseNumberList(text(kChannel), kChannelBounds), kChannel, invocation.channels);
    if (!error)
      error = Take(ParseNumber(text(kTotalChannels), kTotalChannelBounds), kTotalChannels,
                   invocation.totalChannels);
  }
  if (!error && command->readsTimeout)
    error = Take(ParseNumber(text(kTimeout), kTimeoutBounds), kTimeout, invocation.timeout);
  if (command->readsValue) invocation.value = FromUtf8(text(kValue));
  return error;
}

// The commands that run a plan file rather than one operation.
constexpr std::string_view kApply = "apply";
constexpr std::string_view kCompare = "compare";

// A decimal number of 0 or more, as "0.1" or "5": digits with at most one
// decimal point, nothing else.
std::optional<double> ParseDecimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      text.find('.') != text.rfind('.') || text == ".")
    return std::nullopt;
  double number = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
    return std::nullopt;
  return number;
}

struct JobOptions {
  bool verify = false;
  bool noVerify = false;
  std::optional<std::string> tolerance;
  std::optional<std::string> watch;
  std::optional<std::string> count;
};

// The options of verifying, plans and polling, against the command they go with.
std::optional<UsageError> ReadJobOptions(const JobOptions& options, Invocation& invocation) {
  const operations::OperationEntry* command = invocation.command;
  const bool apply = invocation.job == Job::kApply;
  const std::string name = command != nullptr ? std::string(command->command)
                           : apply            ? std::string(kApply)
                                              : std::string(kCompare);
  if (options.verify && options.noVerify)
    return UsageError{"--verify and --no-verify say opposite things"};
  if (options.verify && invocation.job == Job::kCompare)
    return UsageError{"compare writes nothing, so it takes no --verify"};
  if (options.verify && command != nullptr && ReadBackOf(*command) == nullptr) {
    return UsageError{
        name +
        (command->changesModule ? " writes nothing that can be read back" : " writes nothing") +
        ", so it takes no --verify"};
  }
  if (options.noVerify && !apply) return UsageError{"--no-verify goes with apply alone"};
  if (invocation.keepGoing && !apply) return UsageError{"--keep-going goes with apply alone"};
  invocation.verify = options.verify || (apply && !options.noVerify);
  if (options.tolerance) {
    const std::optional<double> tolerance = ParseDecimal(*options.tolerance);
    if (!tolerance)
      return UsageError{"--tolerance: " + Quoted(*options.tolerance) +
                        " is not a decimal number of 0 or more"};
    if (!invocation.verify && invocation.job != Job::kCompare)
      return UsageError{"--tolerance goes with --verify, apply or compare"};
    invocation.tolerance = static_cast<float>(*tolerance);
  }
  if (options.count && !options.watch) return UsageError{"--count goes with --watch"};
  if (options.watch) {
    if (command == nullptr || command->changesModule)
      return UsageError{"--watch repeats a reading command, and " + name + " is none"};
    const std::optional<double> seconds = ParseDecimal(*options.watch);
    if (!seconds || *seconds < 0.1 || *seconds > 86400.0)
      return UsageError{"--watch: " + Quoted(*options.watch) +
                        " is not a number of seconds from 0.1 to 86400"};
    invocation.watchSeconds = seconds;
    if (options.count) {
      std::int32_t rounds = 0;
      if (auto error = Take(ParseNumber(*options.count, {1, 2147483647, "counts"}), kCount, rounds))
        return error;
      invocation.rounds = rounds;
    }
  }
  if (invocation.format == Format::kPlan) {
    if (command == nullptr || WriteBackOf(*command) == nullptr) {
      return UsageError{
          "--format plan writes what read-safe, read-poweron or get-wdt-config read "
          "from the module's memory, and " +
          name + " reads none of it"};
    }
    if (invocation.dryRun)
      return UsageError{"--format plan needs values that --dry-run never reads"};
    if (invocation.watchSeconds)
      return UsageError{"--format plan writes one backup, without --watch"};
  }
  if (invocation.job != Job::kCommand && invocation.quiet)
    return UsageError{"-q goes with a single command, not " + name};
  return std::nullopt;
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(int argc, char* argv[]) {
  Invocation invocation;
  Given given;
  std::string commandName;
  std::optional<std::string> format;
  JobOptions jobOptions;
  std::optional<std::string> planPath;
  // The command, then the plan file of apply and compare.
  auto positional = [&](const char* argument) -> std::optional<UsageError> {
    if (commandName.empty()) {
      commandName = argument;
    } else if ((commandName == kApply || commandName == kCompare) && !planPath) {
      planPath = argument;
    } else {
      return UsageError{std::string("unexpected argument '") + argument + "'"};
    }
    return std::nullopt;
  };

  optind = 0;  // start afresh, even after an earlier parse
  opterr = 0;
  for (int id; (id = getopt_long(argc, argv, kShortOptions, kOptions.data(), nullptr)) != -1;) {
    switch (id) {
      case 1:
        if (auto error = positional(optarg)) return *error;
        break;
      case kSlot:
      case kTotalChannels:
      case kChannel:
      case kValue:
      case kTimeout:
        given[id] = optarg;
        break;
      case kFormat:
        format = optarg;
        break;
      case kLog:
        invocation.logPath = optarg;
        break;
      case kDryRun:
        invocation.dryRun = true;
        break;
      case kQuiet:
        invocation.quiet = true;
        break;
      case kHelp:
        invocation.help = true;
        break;
      case kVersion:
        invocation.version = true;
        break;
      case kVerify:
        jobOptions.verify = true;
        break;
      case kNoVerify:
        jobOptions.noVerify = true;
        break;
      case kTolerance:
        jobOptions.tolerance = optarg;
        break;
      case kKeepGoing:
        invocation.keepGoing = true;
        break;
      case kWatch:
        jobOptions.watch = optarg;
        break;
      case kCount:
        jobOptions.count = optarg;
        break;
      case ':':
        // mingw-w64's getopt_long answers ':' for "--help=yes" too, where glibc's says '?'.
        if (TakesNoArgument(optopt)) {
          return UsageError{"option '" + OptionName(optopt) + "' takes no argument"};
        }
        return UsageError{"option '" + OptionName(optopt) + "' needs an argument"};
      default:  // '?'
        if (TakesNoArgument(optopt)) {
          return UsageError{"option '" + OptionName(optopt) + "' takes no argument"};
        }
        if (optopt != 0) return UsageError{"unknown option '" + OptionName(optopt) + "'"};
        return UsageError{UnknownOption(argv[optind - 1])};
    }
  }
  // Whatever follows "--".
  for (; optind < argc; ++optind) {
    if (auto error = positional(argv[optind])) return *error;
  }

  if (format) {
    if (*format == "text") {
      invocation.format = Format::kText;
    } else if (*format == "csv") {
      invocation.format = Format::kCsv;
    } else if (*format == "json") {
      invocation.format = Format::kJson;
    } else if (*format == "plan") {
      invocation.format = Format::kPlan;
    } else {
      return UsageError{"--format: " + Quoted(*format) + " is none of text, csv, json, plan"};
    }
    if (invocation.quiet && invocation.format != Format::kText)
      return UsageError{"-q prints the value alone and takes no --format " + *format};
  }
  if (invocation.logPath && invocation.logPath->empty())
    return UsageError{"--log: an empty text names no file"};

  if (commandName == kApply || commandName == kCompare) {
    invocation.job = commandName == kApply ? Job::kApply : Job::kCompare;
    if (!planPath) return UsageError{commandName + " needs a plan file: " + commandName + " PLAN"};
    invocation.planPath = *planPath;
    for (const FieldOption& field : kFieldOptions) {
      if (given[field.id])
        return UsageError{commandName + " takes every field from its plan, not " +
                          OptionName(field.id)};
    }
  } else if (!commandName.empty()) {
    for (const operations::OperationEntry& entry : operations::OperationTable()) {
      if (entry.command == commandName) invocation.command = &entry;
    }
    if (invocation.command == nullptr) return UsageError{"unknown command " + Quoted(commandName)};
  }
  if (invocation.help || invocation.version) {
    invocation.command = nullptr;
  } else if (commandName.empty()) {
    return UsageError{"no command given"};
  }
  if (std::optional<UsageError> error = ReadFields(given, invocation)) return *error;
  if (invocation.help || invocation.version) return invocation;
  if (std::optional<UsageError> error = ReadJobOptions(jobOptions, invocation)) return *error;
  return invocation;
}

std::string UsageText() {
  return std::string("Usage: ") + std::string(kProgramName) +
         " COMMAND [--slot LIST] [--total-channels N] [--channel LIST] [--value VALUE]"
         " [--timeout N]\n"
         "             [--format text|csv|json|plan | -q] [--dry-run] [--log FILE]\n"
         "             [--verify [--tolerance X]] [--watch SECONDS [--count N]]\n"
         "       " +
         std::string(kProgramName) +
         " apply PLAN [--no-verify] [--tolerance X] [--keep-going] [--format F] [--dry-run]"
         " [--log FILE]\n"
         "       " +
         std::string(kProgramName) +
         " compare PLAN [--tolerance X] [--format F]\n"
         "       " +
         std::string(kProgramName) + " check-library [PATH]\n";
}

std::string HelpText() {
  std::string help = UsageText();
  help +=
      "Runs one operation of the mz4_ao_poweron_safe form on an analog output module, with the\n"
      "same library calls and texts as the form's button.\n\nCommands:\n";
  auto line = [&help](std::string_view name, std::string_view summary) {
    std::string padded(name);
    padded.resize(16, ' ');
    help += "  " + padded + std::string(summary) + "\n";
  };
  for (const operations::OperationEntry& command : operations::OperationTable())
    line(command.command, command.summary);
  line("apply", "PLAN run each row's write of a plan file (- for standard input), verified");
  line("compare", "PLAN read what each row would write and report every difference");
  // Dispatched by main before the module options are read: it takes a file, not a module.
  line("check-library", "[PATH] which package a library file fits, read without loading it");
  auto initial = [](unsigned id) { return ToUtf8(InitialTextOf(id)); };
  help +=
      "\nModule fields (whole decimal numbers; LIST is a list such as 1,3,5 with ranges 0-3 or "
      "0:3):\n"
      "  --slot LIST            the slot, 1 to 7 (default " +
      initial(IDC_SLOT) +
      ")\n"
      "  --total-channels N     the module's total channels, 1 to 64 (default " +
      initial(IDC_TOTAL_CHANNELS) +
      ")\n"
      "  --channel LIST         the channel, 0 to 63 (default " +
      initial(IDC_CHANNEL) +
      ")\n"
      "  --value VALUE          the value to write, a decimal number such as 3.5 or -10\n"
      "  --timeout N            the watchdog timeout in tenths of a second\n"
      "A command that changes the module needs every field it reads; the defaults serve the\n"
      "reading commands only. An option the command does not read is an error.\n"
      "\nOutput:\n"
      "  --format text|csv|json one line per run: addressed text (default), CSV with a header\n"
      "                         row, or one JSON object per line\n"
      "  -q, --quiet            the value alone, one per line\n"
      "  --dry-run              print the library calls each run would make, and make none\n"
      "  --log FILE             append one CSV line per run to FILE, the commissioning record\n"
      "  --format plan          with read-safe, read-poweron, get-wdt-config: the rows that\n"
      "                         apply writes back, a backup of the module's values\n"
      "\nVerifying, plans and polling:\n"
      "  --verify               read each write back, as an operation of its own; a value\n"
      "                         that differs fails the run\n"
      "  --tolerance X          how far a value read back may lie from the one written\n"
      "                         (default 0: the same 32-bit float)\n"
      "  --no-verify            apply without reading back\n"
      "  --keep-going           apply every row, past a failed one\n"
      "  --watch SECONDS        repeat a reading command this often (at least 0.1) until\n"
      "                         Ctrl-C\n"
      "  --count N              with --watch: N rounds\n"
      "  -h, --help             show this help and exit\n"
      "  --version              show the version and exit\n"
      "\nResults go to standard output, errors to standard error.\n"
      "Exit status: 0 when every run succeeded, 1 when any failed, 2 for a usage error,\n"
      "130 when interrupted.\n";
  return help;
}

}  // namespace companion
