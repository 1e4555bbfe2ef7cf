#include "command_line.h"

#include <getopt.h>

#include <array>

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
  kVersion,
};

constexpr int kHelp = 'h';

constexpr std::array<option, 8> kOptions = {{
    {"slot", required_argument, nullptr, kSlot},
    {"total-channels", required_argument, nullptr, kTotalChannels},
    {"channel", required_argument, nullptr, kChannel},
    {"value", required_argument, nullptr, kValue},
    {"timeout", required_argument, nullptr, kTimeout},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
}};

// '-': non-options come back in place, as option 1, whatever POSIXLY_CORRECT
// says; ':': a missing argument is told apart from an unknown option.
constexpr char kShortOptions[] = "-:h";

std::string OptionName(int id) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && o.val == id) return std::string("--") + o.name;
  }
  return std::string("-") + static_cast<char>(id);
}

bool TakesNoArgument(int id) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && o.val == id) return o.has_arg == no_argument;
  }
  return false;
}

std::u16string_view InitialTextOf(unsigned id) {
  for (const InitialText& initial : kInitialTexts) {
    if (initial.id == id) return initial.text;
  }
  return {};
}

const operations::OperationEntry* FindCommand(std::string_view name) {
  for (const operations::OperationEntry& entry : operations::OperationTable()) {
    if (entry.command == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(int argc, char* argv[]) {
  Invocation invocation;
  for (const InitialText& initial : kInitialTexts) {
    invocation.texts[initial.id] = std::u16string(initial.text);
  }
  invocation.texts[IDC_WDT_TIMEOUT] = u"";
  invocation.slots.text = InitialTextOf(IDC_SLOT);
  invocation.channels.text = InitialTextOf(IDC_CHANNEL);
  std::string commandName;

  auto address = [](AddressField& field, int id) -> std::optional<UsageError> {
    std::optional<AddressField> parsed = ParseAddressField(FromUtf8(optarg));
    if (!parsed) {
      return UsageError{"malformed list or range for " + OptionName(id) + ": '" + optarg + "'"};
    }
    field = std::move(*parsed);
    return std::nullopt;
  };

  optind = 0;  // start afresh, even after an earlier parse
  opterr = 0;
  for (int id; (id = getopt_long(argc, argv, kShortOptions, kOptions.data(), nullptr)) != -1;) {
    std::optional<UsageError> error;
    switch (id) {
      case 1:
        if (!commandName.empty())
          return UsageError{std::string("unexpected argument '") + optarg + "'"};
        commandName = optarg;
        break;
      case kSlot:
        error = address(invocation.slots, id);
        break;
      case kChannel:
        error = address(invocation.channels, id);
        break;
      case kTotalChannels:
        invocation.texts[IDC_TOTAL_CHANNELS] = FromUtf8(optarg);
        break;
      case kValue:
        invocation.texts[IDC_AO_VALUE] = FromUtf8(optarg);
        break;
      case kTimeout:
        invocation.texts[IDC_WDT_TIMEOUT] = FromUtf8(optarg);
        break;
      case kHelp:
        invocation.help = true;
        break;
      case kVersion:
        invocation.version = true;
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
        return UsageError{std::string("unknown option '") + argv[optind - 1] + "'"};
    }
    if (error) return *error;
  }
  // Whatever follows "--".
  if (optind < argc) {
    if (!commandName.empty())
      return UsageError{std::string("unexpected argument '") + argv[optind] + "'"};
    commandName = argv[optind++];
    if (optind < argc) return UsageError{std::string("unexpected argument '") + argv[optind] + "'"};
  }

  if (commandName.empty()) {
    if (invocation.help || invocation.version) return invocation;
    return UsageError{"no command given"};
  }
  invocation.command = FindCommand(commandName);
  if (invocation.command == nullptr) return UsageError{"unknown command '" + commandName + "'"};
  return invocation;
}

std::string UsageText() {
  return std::string("Usage: ") + std::string(kProgramName) +
         " COMMAND [--slot LIST] [--total-channels N] [--channel LIST] [--value VALUE]"
         " [--timeout N]\n";
}

std::string HelpText() {
  std::string help = UsageText();
  help +=
      "Runs one operation of the mz4_ao_poweron_safe form on an analog output module, with the\n"
      "same library calls, texts and value rules as the form's button.\n\nCommands:\n";
  for (const operations::OperationEntry& command : operations::OperationTable()) {
    std::string name(command.command);
    name.resize(16, ' ');
    help += "  " + name + std::string(command.summary) + "\n";
  }
  auto initial = [](unsigned id) {
    const std::string text = ToUtf8(InitialTextOf(id));
    return text.empty() ? std::string("empty") : text;
  };
  help +=
      "\nOptions take the text as it would be typed into the form's field:\n"
      "  --slot LIST            the slot, or a list of slots such as 1,3,5 or 0-3 (default " +
      initial(IDC_SLOT) +
      ")\n"
      "  --total-channels N     the module's total channels (default " +
      initial(IDC_TOTAL_CHANNELS) +
      ")\n"
      "  --channel LIST         the channel, or a list of channels (default " +
      initial(IDC_CHANNEL) +
      ")\n"
      "  --value VALUE          the value to write (default " +
      initial(IDC_AO_VALUE) +
      ")\n"
      "  --timeout N            the watchdog timeout in tenths of a second (default " +
      initial(IDC_WDT_TIMEOUT) +
      ", read as 0)\n"
      "  -h, --help             show this help and exit\n"
      "  --version              show the version and exit\n"
      "\nWith a list the command runs once per slot and channel, in order, and names both on each\n"
      "line it prints. Results go to standard output, errors to standard error.\n"
      "Exit status: 0 when every run succeeded, 1 when any failed, 2 for a usage error.\n";
  return help;
}

}  // namespace companion
