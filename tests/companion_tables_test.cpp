// mz4ao's man page and bash completion held to its command and option tables,
// so that a new row, or a changed bound, that one of them misses fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "resource.h"

namespace {

using companion::Argument;
using companion::CommandRow;
using companion::kCommands;
using companion::kOptions;
using companion::OptionRow;
using Words = std::set<std::string>;

// The page is compared as source text, where a hyphen is written \-, so names and bounds taken
// from the table must be spelled that way first: --dry-run becomes \-\-dry\-run.
std::string Roff(std::string_view text) {
  std::string escaped;
  for (const char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

// The tag line the man page gives the option, from its row.
std::string ManTag(const OptionRow& row) {
  const std::string name = Roff(row.name);
  // A short name decides the form before the argument kind is looked at: q with --quiet gives .BR
  // \-q ", " \-\-quiet, with no argument shown.
  if (row.shortName != 0) return ".BR \\-" + std::string(1, row.shortName) + " \", \" " + name;
  switch (row.argument) {
    case Argument::kNone:
      return ".B " + name;
    case Argument::kChoice: {
      // The quoted blank is a word of its own to .BR, and the choices follow with bars between
      // them, so a, b and c under --format give .BR \-\-format " " a | b | c.
      std::string tag = ".BR " + name + " \" \"";
      for (std::size_t i = 0; i < row.choices.size(); ++i)
        tag += (i == 0 ? " " : " | ") + std::string(row.choices[i]);
      return tag;
    }
    default:
      // .BI joins its words without a space, so the blank that parts name and metavar has to stand
      // inside the quotes.
      return ".BI " + name + " \" " + std::string(row.metavar) + "\"";
  }
}

// One .TP entry of the page. The tag is the raw source line after .TP, so it can be compared with
// ManTag as it stands.
struct ManEntry {
  std::string tag;
  std::string text;  // the paragraph under it, on one line
};

// The tagged paragraphs of the sections that list the options.
std::vector<ManEntry> ManOptionEntries() {
  std::ifstream page(MZ4AO_MAN_PAGE);
  // This check does not stop the run. With no page the loop reads nothing, and the empty list then
  // fails the test at its first row.
  EXPECT_TRUE(page) << MZ4AO_MAN_PAGE;
  std::vector<ManEntry> entries;
  bool inOptions = false, tagNext = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH ")) {
      inOptions =
          line == ".SH \"MODULE FIELDS\"" || line == ".SH MODULE FIELDS" || line == ".SH OPTIONS";
      continue;
    }
    // Any other .SH heading switches inOptions off, so tagged paragraphs elsewhere in the page do
    // not count as options.
    if (!inOptions) continue;
    if (line == ".TP") {
      tagNext = true;
    } else if (tagNext) {
      entries.push_back({line, ""});
      tagNext = false;
    } else if (line.starts_with(".PP")) {
      // The newline put at the end is a mark: the branch below adds nothing to a text that ends in
      // one, so whatever follows .PP stays out until the next tag starts an entry.
      if (!entries.empty()) entries.back().text += " \n";  // the paragraph ends
    } else if (!entries.empty() && !entries.back().text.ends_with("\n")) {
      // Source lines are joined with one blank, so a phrase such as "1 to 7" is found even where
      // the page breaks it over two lines.
      entries.back().text += (entries.back().text.empty() ? "" : " ") + line;
    }
  }
  return entries;
}

TEST(CompanionManPageTest, ListsEveryOptionOfTheTableWithItsBoundsAndDefault) {
  const std::vector<ManEntry> entries = ManOptionEntries();
  Words tags;
  for (const ManEntry& entry : entries) tags.insert(entry.tag);
  Words expected;
  for (const OptionRow& row : kOptions) {
    SCOPED_TRACE(std::string(row.name));
    expected.insert(ManTag(row));
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const ManEntry& e) { return e.tag == ManTag(row); });
    // The test has to stop here, because the checks below read through the iterator.
    ASSERT_NE(entry, entries.end()) << "no entry " << ManTag(row);
    if (row.bounds != nullptr) {
      const std::string bounds =
          Roff(std::to_string(row.bounds->low) + " to " + std::to_string(row.bounds->high));
      EXPECT_NE(entry->text.find(bounds), std::string::npos) << entry->text;
    }
    for (const InitialText& initial : kInitialTexts) {
      // Defaults are looked for only where a row has both bounds and a form field with an initial
      // text. The search text leaves its parenthesis open, so more words may follow the number.
      if (initial.id != row.field || row.bounds == nullptr) continue;
      const std::string text(initial.text.begin(), initial.text.end());
      EXPECT_NE(entry->text.find("(default " + text), std::string::npos) << entry->text;
    }
  }
  // Nothing the table lacks: every option the page lists is a row.
  EXPECT_EQ(tags, expected);
}

// --- The bash completion ----------------------------------------------------------

std::string ShellQuoted(std::string_view text) {
  // Inside single quotes the shell takes everything literally but the quote itself, which has to
  // close the string, stand escaped, and open it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What completing the last word offers.
Words Complete(const std::vector<std::string>& words) {
  // Sets up what bash gives a completion function: the words typed so far and the index of the one
  // being completed, here the last. For mz4ao and an empty word that index is 1. The function's
  // answers come back in COMPREPLY and are printed one to a line.
  std::string script = "source " + ShellQuoted(MZ4AO_COMPLETION) + "; COMP_WORDS=(";
  for (const std::string& word : words) script += " " + ShellQuoted(word);
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _mz4ao; printf '%s\\n' \"${COMPREPLY[@]}\"";
  // The script is quoted a second time because popen hands the line to a shell of its own. The two
  // flags keep the startup files of whoever runs the tests from adding completions.
  std::FILE* pipe = popen(("bash --norc --noprofile -c " + ShellQuoted(script)).c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  Words offered;
  if (pipe == nullptr) return offered;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else if (!line.empty()) {
      // printf prints one empty line when COMPREPLY is empty, so empty lines are dropped and
      // "nothing offered" becomes the empty set.
      offered.insert(line);
      line.clear();
    }
  }
  EXPECT_EQ(pclose(pipe), 0);
  return offered;
}

Words OptionWords(const companion::OptionSet& reads) {
  Words words;
  for (const OptionRow& row : kOptions) {
    // Options of the program group go with a command whether or not its row says it reads them.
    if (!reads.Has(row.id) && row.group != companion::OptionGroup::kProgram) continue;
    words.insert(std::string(row.name));
    if (row.shortName != 0) words.insert(std::string("-") + row.shortName);
  }
  return words;
}

TEST(CompanionCompletionTest, OffersEachCommandTheOptionsItReads) {
  Words commands;
  for (const CommandRow& command : kCommands) commands.insert(std::string(command.name));
  EXPECT_EQ(Complete({"mz4ao", ""}), commands);
  EXPECT_EQ(Complete({"mz4ao", "--dry-run", "--slot", "3", ""}), commands);

  companion::OptionSet every;
  // Before a command is typed nothing narrows the choice, so the union of all rows is expected.
  for (const OptionRow& row : kOptions) every = every | companion::OptionSet{row.id};
  EXPECT_EQ(Complete({"mz4ao", "-"}), OptionWords(every));
  for (const CommandRow& command : kCommands) {
    SCOPED_TRACE(std::string(command.name));
    if (command.name == companion::kCheckLibrary) {
      EXPECT_EQ(Complete({"mz4ao", std::string(command.name), "-"}), Words{});
      continue;
    }
    EXPECT_EQ(Complete({"mz4ao", std::string(command.name), "-"}), OptionWords(command.reads));
    // The command may stand anywhere, after options and their arguments.
    EXPECT_EQ(Complete({"mz4ao", "--slot", "3", std::string(command.name), "-"}),
              OptionWords(command.reads));
    // A command's operand is a file; no other command takes a word.
    EXPECT_EQ(Complete({"mz4ao", std::string(command.name), ""}).empty(), command.operand.empty());
  }
}

TEST(CompanionCompletionTest, OffersTheValuesOfTheOptionsThatHaveFew) {
  for (const OptionRow& row : kOptions) {
    SCOPED_TRACE(std::string(row.name));
    Words values;
    if (row.argument == Argument::kChoice) {
      for (const std::string_view choice : row.choices) values.insert(std::string(choice));
    } else if (row.bounds != nullptr && row.bounds->high - row.bounds->low < 10) {
      for (std::int32_t n = row.bounds->low; n <= row.bounds->high; ++n)
        values.insert(std::to_string(n));
    } else if (row.argument == Argument::kFileName) {
      continue;  // the file names of the folder
    }
    // An option without an argument is covered too: the empty word then stands where an operand
    // would, and read-ao takes none, so nothing may be offered.
    EXPECT_EQ(Complete({"mz4ao", "read-ao", std::string(row.name), ""}), values);
  }
}

}  // namespace
