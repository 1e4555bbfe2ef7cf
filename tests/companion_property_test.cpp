// mz4ao's command line under the slips a tired person makes. Lines are made
// from the option table's grammar, then mutated: an option repeated, an
// option's argument dropped so that the next option becomes it, a token moved
// or cut. Every line, mutated or not, is either refused (status 2, no library
// call, nothing on standard output) or makes exactly the calls that its
// --dry-run lists. Seeded, so a failure names the seed and line that show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "columns.h"
#include "commands.h"
#include "companion.h"
#include "fakes.h"
#include "options.h"

namespace {

using Tokens = std::vector<std::string>;
using companion::Argument;
using companion::OptionRow;

struct Outcome {
  int status;
  std::string out;
  std::string err;
  fakes::Log calls;
};

// What a stream got since the last call, read back through the stream itself:
// one file for every run, since thousands of fresh ones take long under Wine.
std::string TextSince(std::FILE* stream, long& start) {
  std::fflush(stream);
  const long end = std::ftell(stream);
  std::string text(static_cast<std::size_t>(end - start), '\0');
  std::fseek(stream, start, SEEK_SET);
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  std::fseek(stream, end, SEEK_SET);
  start = end;
  return text;
}

Outcome RunLine(const Tokens& tokens) {
  static const fakes::CapturedStream out, err;
  static long outStart = 0, errStart = 0;
  Tokens storage{"mz4ao"};
  storage.insert(storage.end(), tokens.begin(), tokens.end());
  std::vector<char*> argv;
  for (std::string& token : storage) argv.push_back(token.data());
  argv.push_back(nullptr);
  fakes::Log log;
  fakes::RecordingLibrary library(log);
  library.reply = "!00QB484";  // a module with the power-on read, as a dry run takes it
  const int status = companion::Run(static_cast<int>(storage.size()), argv.data(), library,
                                    out.stream(), err.stream());
  fakes::Log calls;
  for (const std::string& entry : log) {
    if (entry.starts_with("uart_") || entry.starts_with("zub_")) calls.push_back(entry);
  }
  return {status, TextSince(out.stream(), outStart), TextSince(err.stream(), errStart), calls};
}

// A call as its name and the numbers among its arguments: the recording
// library and the dry run spell the rest differently ("port,3" and "port, slot 3").
std::string Normalized(std::string_view call) {
  const std::size_t open = call.find('(');
  std::string normal(call.substr(0, open));
  std::string_view arguments = call.substr(open + 1, call.rfind(')') - open - 1);
  while (!arguments.empty()) {
    const std::size_t comma = arguments.find(',');
    std::string_view argument = arguments.substr(0, comma);
    arguments.remove_prefix(comma == std::string_view::npos ? arguments.size() : comma + 1);
    if (const std::size_t blank = argument.rfind(' '); blank != std::string_view::npos)
      argument.remove_prefix(blank + 1);
    const std::string text(argument);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size()) normal += " " + std::to_string(number);
  }
  return normal;
}

std::vector<std::string> SplitCalls(const std::string& message) {
  std::vector<std::string> calls;
  for (std::size_t start = 0; start < message.size();) {
    const std::size_t end = std::min(message.find("; ", start), message.size());
    calls.push_back(message.substr(start, end - start));
    start = end + 2;
  }
  return calls;
}

// A CSV line's fields, unquoted.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The calls a dry run lists, in whichever format it was asked for.
std::vector<std::string> ListedCalls(const std::string& out) {
  std::vector<std::string> calls;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> listed;
    if (line.starts_with(companion::kRunColumns)) continue;
    if (line.starts_with("{")) {
      listed = SplitCalls(nlohmann::json::parse(line)["message"].get<std::string>());
    } else if (const std::size_t at = line.find(": would call "); at != std::string::npos) {
      listed = {line.substr(at + 13)};
    } else {
      const auto message = std::find(companion::kRunColumnNames.begin(),
                                     companion::kRunColumnNames.end(), companion::kMessageColumn);
      listed = SplitCalls(CsvFields(line).at(
          static_cast<std::size_t>(message - companion::kRunColumnNames.begin())));
    }
    calls.insert(calls.end(), listed.begin(), listed.end());
  }
  return calls;
}

// An option and its argument as one group of tokens: "--slot 3" or "--slot=3".
class LineMaker {
 public:
  explicit LineMaker(std::uint32_t seed, const std::filesystem::path& folder)
      : random_(seed), folder_(folder) {}

  std::vector<Tokens> Make() {
    std::vector<const companion::CommandRow*> commands;
    for (const companion::CommandRow& command : companion::kCommands) {
      if (command.button != 0) commands.push_back(&command);
    }
    const companion::CommandRow& command = *commands[Pick(commands.size())];
    std::vector<Tokens> groups = {{std::string(command.name)}};
    for (const OptionRow& row : companion::kOptions) {
      if (!command.reads.Has(row.id)) continue;
      const bool field = row.group == companion::OptionGroup::kField;
      if ((field && (command.changesModule || Chance(2))) || (!field && Chance(2)))
        groups.push_back(Option(row));
    }
    std::shuffle(groups.begin(), groups.end(), random_);
    return groups;
  }

  Tokens Option(const OptionRow& row) {
    const std::string name =
        row.shortName != 0 && Chance(2) ? std::string("-") + row.shortName : std::string(row.name);
    if (row.argument == Argument::kNone) return {name};
    const std::string argument = ArgumentOf(row);
    if (name.starts_with("--") && Chance(4)) return {name + "=" + argument};
    return {name, argument};
  }

  // A slip: one of the ways a line goes wrong as it is typed or edited.
  Tokens Mutate(std::vector<Tokens> groups) {
    switch (Pick(4)) {
      case 0: {  // an option repeated, with an argument of its own
        const Tokens& copied = groups[Pick(groups.size())];
        for (const OptionRow& row : companion::kOptions) {
          if (copied[0] == row.name || copied[0].starts_with(std::string(row.name) + "=") ||
              (row.shortName != 0 && copied[0] == std::string("-") + row.shortName)) {
            groups.insert(groups.begin() + static_cast<long>(Pick(groups.size() + 1)), Option(row));
            break;
          }
        }
        return Flat(groups);
      }
      case 1: {  // an argument left out: whatever follows becomes it
        std::vector<std::size_t> withArgument;
        for (std::size_t i = 0; i < groups.size(); ++i) {
          if (groups[i].size() == 2) withArgument.push_back(i);
        }
        if (!withArgument.empty()) groups[withArgument[Pick(withArgument.size())]].pop_back();
        return Flat(groups);
      }
      case 2: {  // a token moved
        Tokens tokens = Flat(groups);
        const std::size_t from = Pick(tokens.size());
        const std::string token = tokens[from];
        tokens.erase(tokens.begin() + static_cast<long>(from));
        tokens.insert(tokens.begin() + static_cast<long>(Pick(tokens.size() + 1)), token);
        return tokens;
      }
      default: {  // a token cut
        Tokens tokens = Flat(groups);
        tokens.erase(tokens.begin() + static_cast<long>(Pick(tokens.size())));
        return tokens;
      }
    }
  }

  static Tokens Flat(const std::vector<Tokens>& groups) {
    Tokens tokens;
    for (const Tokens& group : groups) tokens.insert(tokens.end(), group.begin(), group.end());
    return tokens;
  }

 private:
  std::size_t Pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }
  bool Chance(std::size_t oneIn) { return Pick(oneIn) == 0; }
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
  }

  std::string ArgumentOf(const OptionRow& row) {
    switch (row.argument) {
      case Argument::kNumberList: {
        // A few addresses, so that a line makes a few runs.
        const std::int32_t first = Between(row.bounds->low, row.bounds->high);
        const std::int32_t last = std::min(row.bounds->high, first + Between(0, 1));
        const char* separator[] = {"-", ":", ","};
        return last == first ? std::to_string(first)
                             : std::to_string(first) + separator[Pick(3)] + std::to_string(last);
      }
      case Argument::kNumber:
        return std::to_string(Between(row.bounds->low, std::min(row.bounds->high, 100)));
      case Argument::kValue: {
        const char* values[] = {"3.5", "-10", "0.25", "-2.5e-1", " 7 "};
        return values[Pick(std::size(values))];
      }
      case Argument::kChoice:
        return std::string(row.choices[Pick(row.choices.size())]);
      case Argument::kFileName:
        return (folder_ / ("record-" + std::to_string(files_++) + ".csv")).string();
      case Argument::kDecimal:
        return "0";  // a tolerance; a --watch it refuses, which would otherwise never end
      case Argument::kNone:
        break;
    }
    return {};
  }

  std::mt19937 random_;
  std::filesystem::path folder_;
  int files_ = 0;
};

// Refused with no call, or making exactly the calls that its dry run lists.
void ExpectRefusedOrAsItsDryRunSays(const Tokens& line) {
  SCOPED_TRACE(testing::PrintToString(line));
  const Outcome run = RunLine(line);
  if (run.status == companion::kExitUsage) {
    EXPECT_EQ(run.calls, fakes::Log{});
    EXPECT_EQ(run.out, "");
    return;
  }
  // The recording library holds no value, so a write read back differs.
  const bool verifies = std::find(line.begin(), line.end(), "--verify") != line.end();
  EXPECT_TRUE(run.status == companion::kExitSuccess ||
              (verifies && run.status == companion::kExitRunFailed))
      << run.err;
  // The line as its reader takes it: with "--dry-run" anywhere, nothing is called.
  if (std::find(line.begin(), line.end(), "--dry-run") != line.end()) {
    EXPECT_EQ(run.calls, fakes::Log{}) << "a line that says --dry-run called the library";
    return;
  }
  // A dry run reads no value to back up: it lists its calls as text instead.
  Tokens dry;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == "--format=plan") continue;
    if (line[i] == "--format" && i + 1 < line.size() && line[i + 1] == "plan") {
      ++i;
      continue;
    }
    dry.push_back(line[i]);
  }
  dry.insert(dry.begin(), "--dry-run");
  const Outcome listed = RunLine(dry);
  ASSERT_EQ(listed.status, companion::kExitSuccess) << listed.err;
  std::vector<std::string> expected, made;
  for (const std::string& call : ListedCalls(listed.out)) expected.push_back(Normalized(call));
  for (const std::string& call : run.calls) made.push_back(Normalized(call));
  EXPECT_FALSE(made.empty());
  EXPECT_EQ(made, expected) << listed.out;
}

TEST(CompanionPropertyTest, SlipsAreRefusedOrMakeTheCallsTheirDryRunLists) {
  const ScratchFolder folder("mz4ao_property-");
  // A stray word taken as --log's file lands in the scratch folder, not the build's.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LineMaker maker(seed, folder.path());
    const std::vector<Tokens> groups = maker.Make();
    ExpectRefusedOrAsItsDryRunSays(LineMaker::Flat(groups));
    for (int slip = 0; slip < 6; ++slip) ExpectRefusedOrAsItsDryRunSays(maker.Mutate(groups));
    if (HasFatalFailure()) break;
  }
  std::filesystem::current_path(before);
}

}  // namespace
