/*
 * Turns argv into an Invocation or a UsageError, and writes the usage and help texts from the same
 * option and command tables. ParseCommandLine lets getopt_long split the arguments, keeps each
 * option's raw text in a Given array, and picks the command and its operand out of the positional
 * arguments. ReadOptions then checks the syntax of the texts, fills in defaults and stores the
 * values through Fill; ReadJob comes last, since it judges combinations of values already stored.
 * The first error found ends the parse. getopt's state is global, so two parses must not run at
 * the same time.
 */
#include "command_line.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "frame.h"
#include "plan.h"
#include "utf_conversion.h"

namespace companion {

namespace {

// getopt_long's value of an option without a short name: past any character.
constexpr int kLongOnly = 0x100;

// Options without a short name get 0x100 plus their id, so an id of 3 gives 0x103, which no
// character and neither of getopt's own answers '?' and ':' can equal. RowOfGetoptValue relies on
// these values being distinct.
int GetoptValue(const OptionRow& row) {
  return row.shortName != 0 ? row.shortName : kLongOnly + static_cast<int>(row.id);
}

const OptionRow* RowOfGetoptValue(int value) {
  for (const OptionRow& row : kOptions) {
    if (GetoptValue(row) == value) return &row;
  }
  return nullptr;
}

// getopt_long's rows, made from kOptions once.
const option* LongOptions() {
  // One element more than there are options: the last stays zeroed, which is how getopt_long
  // recognizes the end of the rows.
  static const std::array<option, kOptionCount + 1> options = [] {
    std::array<option, kOptionCount + 1> made{};
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      const OptionRow& row = kOptions[i];
      // getopt_long wants names without the leading "--", hence the + 2, and ending in a zero,
      // which a string_view does not promise: the names in kOptions have to run to the end of
      // their string literals. The null flag makes getopt_long return the last member as its
      // result.
      made[i] = {row.name.data() + 2,
                 row.argument == Argument::kNone ? no_argument : required_argument, nullptr,
                 GetoptValue(row)};
    }
    return made;
  }();
  return options.data();
}

// '-': non-options come back in place, as option 1, whatever POSIXLY_CORRECT
// says; ':': a missing argument is told apart from an unknown option.
const char* ShortOptions() {
  // Built once and kept for the program's life, since the caller receives a pointer into it.
  static const std::string text = [] {
    std::string made = "-:";
    for (const OptionRow& row : kOptions) {
      if (row.shortName == 0) continue;
      made += row.shortName;
      if (row.argument != Argument::kNone) made += ':';
    }
    return made;
  }();
  return text.c_str();
}

// For a value outside the table, such as an unknown short option that getopt reports in optopt,
// the character itself is the name.
std::string OptionName(int value) {
  if (const OptionRow* row = RowOfGetoptValue(value)) return std::string(row->name);
  return std::string("-") + static_cast<char>(value);
}

bool TakesNoArgument(int value) {
  const OptionRow* row = RowOfGetoptValue(value);
  return row != nullptr && row->argument == Argument::kNone;
}

// An argument written as an option ("--dry-run", "-q", "--"), which a slip
// puts where the argument was left out. "-", "-1" and "-.5" are values.
bool LooksLikeOption(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  const char second = argument[1];
  return second == '-' || !(second == '.' || (second >= '0' && second <= '9'));
}

// getopt_long says only '?' for "--t", which two options begin with.
std::string UnknownOption(std::string_view argument) {
  if (!argument.starts_with("--")) return "unknown option '" + std::string(argument) + "'";
  // "--t=5" is compared as "--t"; without an '=' find gives npos and the whole argument is the
  // name.
  const std::string_view name = argument.substr(0, argument.find('='));
  std::string matches;
  int count = 0;
  for (const OptionRow& row : kOptions) {
    if (row.name.starts_with(name)) matches += (count++ == 0 ? "" : ", ") + std::string(row.name);
  }
  if (count > 1) return "option '" + std::string(name) + "' is ambiguous: " + matches;
  return "unknown option '" + std::string(name) + "'";
}

std::u16string_view InitialTextOf(unsigned id) {
  for (const InitialText& initial : kInitialTexts) {
    if (initial.id == id) return initial.text;
  }
  return {};
}

// A decimal number of 0 or more, as "0.1" or "5": digits with at most one
// decimal point, nothing else.
std::optional<double> ParseDecimal(std::string_view text) {
  // The strict check comes first because from_chars alone also takes a minus sign, "inf" and
  // "nan".
  if (!ParseExactDecimal(text)) return std::nullopt;
  double number = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
    return std::nullopt;
  return number;
}

// The option texts as given, by option; a flag given holds an empty text.
using Given = std::array<std::optional<std::string>, kOptionCount>;

// The option's numeric value is the index, so the members of Option must number from 0 and stay
// below kOptionCount.
std::optional<std::string>& GivenOf(Given& given, Option id) {
  return given[static_cast<std::size_t>(id)];
}

// Unwraps a parser's answer: an error comes back with the option's name before it, and into is
// then left untouched; otherwise the value moves into it and nullopt means success.
template <typename T>
std::optional<UsageError> Take(std::variant<T, std::string> parsed, const OptionRow& row, T& into) {
  if (auto* error = std::get_if<std::string>(&parsed))
    return UsageError{std::string(row.name) + ": " + *error};
  into = std::move(std::get<T>(parsed));
  return std::nullopt;
}

// Whether the text is what the row's argument may be, and why not.
std::optional<UsageError> CheckSyntax(const OptionRow& row, const std::string& text) {
  // Where the parsed numbers go to be thrown away: this pass wants the errors alone, and Fill
  // parses the text again once the command is known to read the option.
  NumberList list;
  std::int32_t number = 0;
  switch (row.argument) {
    case Argument::kNone:
      return std::nullopt;
    case Argument::kNumberList:
      return Take(ParseNumberList(text, *row.bounds), row, list);
    case Argument::kNumber:
      return Take(ParseNumber(text, *row.bounds), row, number);
    case Argument::kValue:
      if (operations::ParseValueText(FromUtf8(text))) return std::nullopt;
      return UsageError{ToUtf8(operations::InvalidValueMessage(FromUtf8(text)))};
    case Argument::kChoice: {
      std::string names;
      for (const std::string_view choice : row.choices) {
        if (choice == text) return std::nullopt;
        names += (names.empty() ? "" : ", ") + std::string(choice);
      }
      return UsageError{std::string(row.name) + ": " + Quoted(text) + " is none of " + names};
    }
    case Argument::kFileName:
      if (!text.empty()) return std::nullopt;
      return UsageError{std::string(row.name) + ": an empty text names no file"};
    case Argument::kDecimal:
      if (ParseDecimal(text)) return std::nullopt;
      return UsageError{std::string(row.name) + ": " + Quoted(text) +
                        " is not a decimal number of 0 or more"};
  }
  return std::nullopt;
}

// Puts a checked option's text where the run reads it.
std::optional<UsageError> Fill(const OptionRow& row, const std::string& text,
                               Invocation& invocation) {
  switch (row.id) {
    case Option::kSlot:
      return Take(ParseNumberList(text, *row.bounds), row, invocation.slots);
    case Option::kChannel:
      return Take(ParseNumberList(text, *row.bounds), row, invocation.channels);
    case Option::kTotalChannels:
      return Take(ParseNumber(text, *row.bounds), row, invocation.totalChannels);
    case Option::kTimeout:
      return Take(ParseNumber(text, *row.bounds), row, invocation.timeout);
    case Option::kValue:
      invocation.value = FromUtf8(text);
      break;
    case Option::kFormat:
      // A text that is none of the three falls to kText; CheckSyntax has refused unknown choices
      // before this.
      invocation.format = text == "csv"    ? Format::kCsv
                          : text == "json" ? Format::kJson
                          : text == "plan" ? Format::kPlan
                                           : Format::kText;
      break;
    case Option::kQuiet:
      invocation.quiet = true;
      break;
    case Option::kDryRun:
      invocation.dryRun = true;
      break;
    case Option::kLog:
      invocation.logPath = text;
      break;
    case Option::kHelp:
      invocation.help = true;
      break;
    case Option::kVersion:
      invocation.version = true;
      break;
    case Option::kVerify:
      invocation.verify = true;
      break;
    case Option::kTolerance:
      // Dereferenced without a test, which holds because ReadOptions runs CheckSyntax before Fill,
      // and a decimal option passes there only if ParseExactDecimal accepts it.
      invocation.tolerance = *ParseExactDecimal(text);
      break;
    case Option::kKeepGoing:
      invocation.keepGoing = true;
      break;
    case Option::kWatch:
      invocation.watchSeconds = ParseDecimal(text);
      break;
    case Option::kCount: {
      std::int32_t rounds = 0;
      if (auto error = Take(ParseNumber(text, *row.bounds), row, rounds)) return error;
      invocation.rounds = rounds;
      break;
    }
    case Option::kNoVerify:  // read with the command, in ReadJob
      break;
  }
  return std::nullopt;
}

// Checks every given text, then what the command reads and needs, and fills
// the invocation; a reading command's address defaults to the form's initial texts.
std::optional<UsageError> ReadOptions(Given& given, Invocation& invocation) {
  // Syntax first, even where the command does not read the option, so that a
  // malformed option is named as such whatever else is wrong.
  for (const OptionRow& row : kOptions) {
    const std::optional<std::string>& text = GivenOf(given, row.id);
    if (!text) continue;
    if (std::optional<UsageError> error = CheckSyntax(row, *text)) return error;
  }
  // An explicit --format text agrees with -q and passes; the other formats do not.
  if (const auto& format = GivenOf(given, Option::kFormat);
      format && GivenOf(given, Option::kQuiet) && *format != "text")
    return UsageError{"-q prints the value alone and takes no --format " + *format};

  const CommandRow* command = invocation.command;
  std::string missing;
  for (const OptionRow& row : kOptions) {
    std::optional<std::string>& text = GivenOf(given, row.id);
    // Without a command, as for --help, nothing more is asked of the options; program options are
    // not checked against what a command reads.
    if (command == nullptr || row.group == OptionGroup::kProgram) continue;
    const bool reads = command->reads.Has(row.id);
    if (text && !reads)
      return UsageError{std::string(command->name) + " does not read " + std::string(row.name)};
    if (!text && reads && row.group == OptionGroup::kField) {
      // Defaults are withheld from commands that change the module, so that no write goes to an
      // address nobody typed. The names are gathered rather than reported at once, so one message
      // lists them all.
      if (command->changesModule) {
        missing += (missing.empty() ? "" : ", ") + std::string(row.name);
        continue;
      }
      // Stored as if typed, so the loop that fills the invocation below treats a default and a
      // given text alike.
      text = ToUtf8(InitialTextOf(row.field));
    }
  }
  if (!missing.empty()) {
    return UsageError{std::string(command->name) +
                      " changes the module, so every field it reads must be given: missing " +
                      missing};
  }
  if (command == nullptr) return std::nullopt;
  // A second pass, begun after the checks above have gone through the whole table, so nothing is
  // stored from a command line they refuse.
  for (const OptionRow& row : kOptions) {
    const std::optional<std::string>& text = GivenOf(given, row.id);
    if (!text || row.group == OptionGroup::kProgram) continue;
    if (std::optional<UsageError> error = Fill(row, *text, invocation)) return error;
  }
  return std::nullopt;
}

// What the options of verifying, plans and polling ask, beyond what the
// command reads.
std::optional<UsageError> ReadJob(Given& given, Invocation& invocation) {
  // The caller must have a command: ParseCommandLine returns before this call when there is none.
  const CommandRow& command = *invocation.command;
  const std::string name(command.name);
  if (command.name == "apply" || command.name == "compare") {
    invocation.job = command.name == "apply" ? Job::kApply : Job::kCompare;
    // The operand is set whenever the command's row names one, so the rows of apply and compare
    // must do so.
    invocation.planPath = *invocation.operand;
  }
  // apply verifies unless told otherwise, and this assignment replaces whatever --verify stored.
  // It has to precede the --tolerance check, which reads verify.
  if (invocation.job == Job::kApply) invocation.verify = !GivenOf(given, Option::kNoVerify);
  if (GivenOf(given, Option::kTolerance) && !invocation.verify && invocation.job != Job::kCompare)
    return UsageError{"--tolerance goes with --verify, apply or compare"};
  if (GivenOf(given, Option::kCount) && !invocation.watchSeconds)
    return UsageError{"--count goes with --watch"};
  // Both limits are included: "0.1" and "86400" pass, "0.05" and "86401" do not. The message
  // quotes the text as typed rather than the parsed number.
  if (invocation.watchSeconds &&
      (*invocation.watchSeconds < 0.1 || *invocation.watchSeconds > 86400))
    return UsageError{"--watch: " + Quoted(*GivenOf(given, Option::kWatch)) +
                      " is not a number of seconds from 0.1 to 86400"};
  if (invocation.format == Format::kPlan) {
    if (WriteBackOf(command) == nullptr) {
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
  return std::nullopt;
}

// The command's full name is needed, while long options may be shortened to an unambiguous
// beginning, as getopt_long allows.
const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(int argc, char* argv[]) {
  Invocation invocation;
  Given given;
  std::vector<std::string> positional;

  optind = 0;  // start afresh, even after an earlier parse
  // Silences getopt_long's own messages on standard error; the errors go back to the caller as
  // UsageError texts instead.
  opterr = 0;
  for (int value;
       (value = getopt_long(argc, argv, ShortOptions(), LongOptions(), nullptr)) != -1;) {
    if (value == 1) {
      positional.emplace_back(optarg);
      continue;
    }
    if (value == ':') {
      // mingw-w64's getopt_long answers ':' for "--help=yes" too, where glibc's says '?'.
      if (TakesNoArgument(optopt))
        return UsageError{"option '" + OptionName(optopt) + "' takes no argument"};
      if (const OptionRow* row = RowOfGetoptValue(optopt))
        return UsageError{std::string(row->name) + " needs " + std::string(row->needs)};
      return UsageError{"option '" + OptionName(optopt) + "' needs an argument"};
    }
    const OptionRow* row = RowOfGetoptValue(value);
    if (row == nullptr) {  // '?'
      if (TakesNoArgument(optopt))
        return UsageError{"option '" + OptionName(optopt) + "' takes no argument"};
      // optopt holds the character of an unknown short option and 0 for an unknown long one, whose
      // text is then fetched from argv; optind has already moved past it, hence the - 1.
      if (optopt != 0) return UsageError{"unknown option '" + OptionName(optopt) + "'"};
      return UsageError{UnknownOption(argv[optind - 1])};
    }
    std::optional<std::string>& text = GivenOf(given, row->id);
    // Also catches the short and the long form of one option together, since both lead to the same
    // row.
    if (text) return UsageError{std::string(row->name) + " is given twice"};
    if (row->argument != Argument::kNone && LooksLikeOption(optarg)) {
      return UsageError{std::string(row->name) + " needs " + std::string(row->needs) +
                        ", not the option '" + optarg + "'"};
    }
    // optarg is null for a flag, so the empty text takes its place; it also marks the flag as
    // given.
    text = row->argument == Argument::kNone ? "" : optarg;
  }
  // Whatever follows "--".
  for (; optind < argc; ++optind) positional.emplace_back(argv[optind]);

  std::size_t next = 0;
  if (next < positional.size()) {
    const std::string& name = positional[next++];
    invocation.command = FindCommand(name);
    if (invocation.command == nullptr) return UsageError{"unknown command " + Quoted(name)};
    if (invocation.command->name == kCheckLibrary)
      return UsageError{std::string(kCheckLibrary) + " comes first, with its PATH alone"};
    if (!invocation.command->operand.empty()) {
      if (next == positional.size())
        return UsageError{name + " needs " + std::string(invocation.command->operand)};
      invocation.operand = positional[next++];
    }
  }
  if (next < positional.size()) return UsageError{"unexpected argument '" + positional[next] + "'"};

  invocation.help = GivenOf(given, Option::kHelp).has_value();
  invocation.version = GivenOf(given, Option::kVersion).has_value();
  if (invocation.help || invocation.version) {
    // Help and version win over a command: clearing it makes ReadOptions stop after the syntax
    // checks. An unknown command or a surplus argument has been refused by then, even beside
    // --help.
    invocation.command = nullptr;
    invocation.operand.reset();
  } else if (invocation.command == nullptr) {
    return UsageError{"no command given"};
  }
  if (std::optional<UsageError> error = ReadOptions(given, invocation)) return *error;
  if (invocation.command == nullptr) return invocation;
  if (std::optional<UsageError> error = ReadJob(given, invocation)) return *error;
  return invocation;
}

std::string ArgumentText(const OptionRow& row) {
  if (row.argument != Argument::kChoice) return std::string(row.metavar);
  std::string text;
  for (const std::string_view choice : row.choices) {
    text += (text.empty() ? "" : "|") + std::string(choice);
  }
  return text;
}

std::string UsageText() {
  const std::string program(kProgramName);
  std::string usage = "Usage: " + program + " COMMAND [OPTION]...\n";
  // Commands with an operand get a usage line of their own; the general line above covers the
  // others.
  for (const CommandRow& command : kCommands) {
    if (command.operand.empty()) continue;
    usage += "       " + program + " " + std::string(command.name) + " " +
             std::string(command.operand) +
             (command.reads.Has(Option::kFormat) ? " [OPTION]...\n" : "\n");
  }
  return usage;
}

std::string HelpText() {
  std::string help = UsageText();
  help +=
      "Runs one operation of the mz4_ao_poweron_safe form on an analog output module, with the\n"
      "same library calls and texts as the form's button.\n\nCommands:\n";
  // The left column, then the text wrapped under itself within 90 characters.
  auto line = [&help](std::string left, std::string_view right) {
    constexpr std::size_t kIndent = 25, kWidth = 90;
    // The left column is padded to 23 characters, 25 with the two spaces before it, or ends in one
    // space if longer. A left text of 10 characters gains 13 spaces; one of 30 becomes 31, and its
    // help text starts after 33.
    left.resize(std::max<std::size_t>(left.size() + 1, kIndent - 2), ' ');
    std::string text = "  " + left;
    while (text.size() + right.size() > kWidth) {
      // Breaks at the last space that keeps the line within 90: with 25 columns used, a space at
      // index 65 still serves, since the 65 characters before it fill the line exactly.
      const std::size_t cut = right.rfind(' ', kWidth - text.size());
      // Without a usable space the rest goes out on one overlong line instead of looping for ever.
      if (cut == std::string_view::npos || cut == 0) break;
      help += text + std::string(right.substr(0, cut)) + "\n";
      text.assign(kIndent, ' ');
      right.remove_prefix(cut + 1);
    }
    help += text + std::string(right) + "\n";
  };
  for (const CommandRow& command : kCommands) {
    std::string summary(command.summary);
    if (!command.operand.empty()) summary = std::string(command.operand) + " " + summary;
    line(std::string(command.name), summary);
  }
  auto options = [&](OptionGroup group) {
    for (const OptionRow& row : kOptions) {
      if (row.group != group) continue;
      std::string left = row.shortName != 0 ? std::string("-") + row.shortName + ", " : "";
      left += std::string(row.name);
      if (row.argument != Argument::kNone) left += " " + ArgumentText(row);
      std::string right(row.help);
      if (row.bounds != nullptr) {
        right += ", " + std::to_string(row.bounds->low) + " to " + std::to_string(row.bounds->high);
      }
      // An option without bounds gets no default in the help, even where an initial text exists.
      if (const std::u16string_view initial = InitialTextOf(row.field);
          !initial.empty() && row.bounds != nullptr)
        right += " (default " + ToUtf8(initial) + ")";
      line(left, right);
    }
  };
  help +=
      "\nModule fields (whole decimal numbers; LIST is a list such as 1,3,5 with ranges 0-3 or "
      "0:3):\n";
  options(OptionGroup::kField);
  help +=
      "A command that changes the module needs every field it reads; the defaults serve the\n"
      "reading commands only. An option the command does not read is an error.\n"
      "\nOutput:\n";
  options(OptionGroup::kOutput);
  options(OptionGroup::kProgram);
  help += "\nVerifying, plans and polling:\n";
  options(OptionGroup::kCheck);
  help +=
      "An option given twice is an error, and so is an option where an argument belongs\n"
      "(--log --dry-run); a negative number is a value.\n"
      "\nResults go to standard output, errors to standard error.\n"
      "Exit status: 0 when every run succeeded, 1 when any failed, 2 for a usage error,\n"
      "130 when interrupted.\n";
  return help;
}

}  // namespace companion
