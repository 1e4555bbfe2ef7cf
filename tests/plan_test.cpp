// Plan files: what the reader takes, what it refuses and where, and that what
// --format plan writes reads back as the same rows.
#include "plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using companion::PlanRow;

// A row as the test states it: its line, and the row as --format plan writes it.
struct Expected {
  std::uint64_t line;
  std::string text;
};

// Rows are compared through PlanLine, which gives one spelling for a row however the plan wrote
// it. The tests thus need to know nothing of how PlanRow stores its fields.
std::vector<Expected> Rows(const std::vector<PlanRow>& rows) {
  std::vector<Expected> out;
  for (const PlanRow& row : rows) out.push_back({row.line, companion::PlanLine(row)});
  return out;
}

// EXPECT_EQ on two vectors compares their elements with this operator.
bool operator==(const Expected& a, const Expected& b) {
  return a.line == b.line && a.text == b.text;
}
// GoogleTest finds this function by its name and uses it in failure messages; without it a
// mismatch would be printed as raw bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.line << ": " << e.text; }

const std::string kHeader = "slot,channel,command,value,timeout,total_channels\n";

TEST(PlanReaderTest, ReadsEveryWritingCommandInAnyLayout) {
  const struct {
    std::string name;
    std::string bytes;
    std::vector<Expected> rows;
  } cases[] = {
      {"each writing command",
       kHeader + "3,0,write-safe,2.5,,8\n3,1,write-poweron,-10,,8\n3,2,write-ao, 0.1 ,,8\n"
                 "3,3,clear,,,8\n5,,config-wdt,,40,\n",
       {{2, "write-safe,3,0,2.5,,8"},
        {3, "write-poweron,3,1,-10.0,,8"},
        {4, "write-ao,3,2,0.1,,8"},
        {5, "clear,3,3,,,8"},
        {6, "config-wdt,5,,,40,"}}},
      {"CRLF, a byte order mark, no line feed at the end",
       "\xEF\xBB\xBFslot,channel,command,value,timeout,total_channels\r\n1,63,write-safe,1e3,,64",
       {{2, "write-safe,1,63,1000.0,,64"}}},
      {"columns in another order, blank lines passed over",
       "command,total_channels,channel,slot,value,timeout\n\nwrite-safe,4,1,7,3.5,\n\r\n"
       "config-wdt,,,2,,2147483647\n",
       {{3, "write-safe,7,1,3.5,,4"}, {5, "config-wdt,2,,,2147483647,"}}},
      {"only the columns its rows need",
       "slot,command,timeout\n1,config-wdt,0\n",
       {{2, "config-wdt,1,,,0,"}}},
      // What --format csv printed for a run can be applied again: its outcome is passed over.
      {"a csv run's columns",
       "command,slot,channel,value,timeout,result,message,total_channels,call,time\n"
       "write-safe,3,1,2.5,,failed,Write Safe ValueAO error,4,zub_WriteModuleSafeValueAO,"
       "2026-12-21T06:30:00.123+00:00\n",
       {{2, "write-safe,3,1,2.5,,4"}}},
      {"quoted fields, a quoted line break counted",
       "\"slot\",channel,command,value,timeout,total_channels,message\n"
       "\"3\",\"1\",\"write-safe\",\"2.5\",,4,\"two\nlines, \"\"quoted\"\"\"\n"
       "3,2,write-safe,2.5,,4,\n",
       {{2, "write-safe,3,1,2.5,,4"}, {4, "write-safe,3,2,2.5,,4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = companion::ReadPlan(c.bytes);
    // The result holds either the rows or an error. The message after << is evaluated only when
    // the assertion fails, which is when the error is there to be fetched; in the other case
    // std::get would throw.
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(read))
        << companion::Describe(std::get<companion::PlanError>(read));
    EXPECT_EQ(Rows(std::get<std::vector<PlanRow>>(read)), c.rows);
  }
}

TEST(PlanReaderTest, ABadPlanIsRefusedAtItsLineAndColumn) {
  const std::string write = "3,1,write-safe,2.5,,4\n";
  // An error names a column only where a field can be blamed; a wrong number of fields or a
  // missing column gets the line alone. Some rows sit just past a limit: 64 is taken as a total
  // but refused as a channel, since channels end at 63. The row of 40 commas has 41 fields and is
  // refused for passing 20, not for differing from the header's 6.
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {"",
       "line 1: the plan is empty: it starts with its header "
       "command,slot,channel,value,timeout,total_channels"},
      {kHeader, "line 2: the plan has its header but no row"},
      {"slot,chanel,command\n",
       "line 1, column 2: \"chanel\" is no column of a plan; its "
       "header is command,slot,channel,value,timeout,total_channels"},
      {"slot,command,slot\n1,clear,1\n", "line 1, column 3: the column slot is named twice"},
      {"channel,value\n1,2\n", "line 1: the header has no column slot"},
      {kHeader + write + "3,1,write-safe,2.5,4\n", "line 3: 5 fields where the header has 6"},
      {kHeader + write + write + "3,1,read-safe,,,4\n",
       "line 4, column 3 (command): read-safe reads the module; a plan holds the writing "
       "commands write-ao, clear, write-safe, write-poweron, config-wdt"},
      {kHeader + "3,,reset-wdt,,,\n",
       "line 2, column 3 (command): reset-wdt writes nothing that can be read back; a plan "
       "holds the writing commands write-ao, clear, write-safe, write-poweron, config-wdt"},
      {kHeader + "3,1,Write-Safe,2.5,,4\n",
       "line 2, column 3 (command): unknown command \"Write-Safe\""},
      {kHeader + "8,1,write-safe,2.5,,4\n",
       "line 2, column 1 (slot): \"8\" is out of range: slots are 1 to 7"},
      {kHeader + "3,64,write-safe,2.5,,64\n",
       "line 2, column 2 (channel): \"64\" is out of range: channels are 0 to 63"},
      {kHeader + "3,1-2,write-safe,2.5,,4\n",
       "line 2, column 2 (channel): \"1-2\" is not a whole decimal number"},
      {kHeader + "3,1,write-safe,2.5,,0\n",
       "line 2, column 6 (total_channels): \"0\" is out of range: total channels are 1 to 64"},
      {kHeader + "3,1,write-safe,\"3,5\",,4\n",
       "line 2, column 4 (value): \"3,5\" is not a valid AO value. Type a decimal number such as "
       "3.5 or -10."},
      {kHeader + "3,1,write-safe,inf,,4\n",
       "line 2, column 4 (value): \"inf\" is not a valid AO value. Type a decimal number such as "
       "3.5 or -10."},
      {kHeader + "3,1,write-safe,,,4\n", "line 2, column 4 (value): write-safe needs its value"},
      {kHeader + "3,1,clear,0,,4\n", "line 2, column 4 (value): clear takes no value"},
      {kHeader + "3,1,config-wdt,,40,\n",
       "line 2, column 2 (channel): config-wdt takes no channel"},
      {kHeader + "3,,config-wdt,,-1,\n",
       "line 2, column 5 (timeout): \"-1\" is not a whole decimal number"},
      {"slot,command\n3,write-safe\n",
       "line 2: write-safe needs its total_channels, and the header has no column total_channels"},
      {kHeader + "3,1,write-safe,\"2.5,,4\n",
       "line 2, column 4 (value): the quote is never closed"},
      {kHeader + "3,1,write-safe,\"2.5\"x,,4\n",
       "line 2, column 4 (value): text after the closing quote"},
      {kHeader + "3,1,write-safe,2\"5,,4\n",
       "line 2, column 4 (value): a quote inside an unquoted field"},
      {kHeader + "3,1,write-safe," + std::string(300, '1') + ",,4\n",
       "line 2, column 4 (value): a field longer than 256 characters"},
      {kHeader + std::string(40, ',') + "\n", "line 2: more than 20 fields"},
      // The error's line is the field's, after a quoted line break.
      {kHeader + "\"3\n\",1,write-safe,2.5,,4\n",
       "line 2, column 1 (slot): \"3\\n\" is not a whole decimal number"},
      {"\xEF\xBB",
       "line 1, column 1: not UTF-8 text: a plan starts with its header command,slot,"
       "channel,value,timeout,total_channels"},
  };
  for (const auto& c : cases) {
    // Some inputs run to hundreds of characters, so the label is cut to 200; substr returns
    // shorter texts, even the empty one, as they are.
    SCOPED_TRACE(c.bytes.substr(0, 200));
    const auto read = companion::ReadPlan(c.bytes);
    ASSERT_TRUE(std::holds_alternative<companion::PlanError>(read));
    EXPECT_EQ(companion::Describe(std::get<companion::PlanError>(read)), c.error);
  }
}

// Rows written by --format plan read back as the same rows, fed to the
// reader in pieces of any size: a plan streams through one block.
TEST(PlanReaderTest, WhatAPlanWritesReadsBackInPiecesOfAnySize) {
  // A constant seed gives the same plan on each run, so a failure can be repeated.
  std::mt19937 random(21);
  const char* commands[] = {"write-ao", "clear", "write-safe", "write-poweron", "config-wdt"};
  std::string plan = companion::PlanHeader() + "\r\n";
  std::vector<Expected> written;
  // 7 slots by 64 channels, three times over: larger than the reader's block.
  for (std::uint64_t i = 0; i < 7 * 64 * 3; ++i) {
    const std::string command = commands[random() % 5];
    // The whole part runs from -1000 to 1000: a draw of 500 gives -500, and with a second draw of
    // 7 the text is "-500.7".
    const std::string value = std::to_string(static_cast<int>(random() % 2001) - 1000) + "." +
                              std::to_string(random() % 100);
    std::string line = command + "," + std::to_string(1 + random() % 7) + ",";
    // config-wdt is the one command here without a channel, a value or a total; it has a timeout
    // instead. The commas are written either way, so the row keeps its six fields in the header's
    // order.
    const bool channel = command != "config-wdt";
    if (channel) line += std::to_string(random() % 64);
    line += ",";
    // clear has a channel but takes no value, and the reader refuses one.
    if (command != "clear" && channel) line += value;
    line += ",";
    // The remainder is at most 2147483647, the largest 32-bit signed number, which the reader
    // accepts as a timeout.
    if (!channel) line += std::to_string(random() % 2147483648u);
    line += ",";
    if (channel) line += "64";
    plan += line + "\r\n";
    // Each row is first read by itself under a header of its own. The generated text may not be
    // spelled the way PlanLine would spell it, so the expected text comes from this reading, and
    // the streamed plan must agree with it.
    const auto one = companion::ReadPlan(companion::PlanHeader() + "\n" + line);
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(one)) << line;
    written.push_back({i + 2, companion::PlanLine(std::get<std::vector<PlanRow>>(one).at(0))});
  }
  // Pieces of one byte split the plan at each possible place, even between a CR and its LF. Pieces
  // of 7 fall at shifting points in the rows, and 70000 mostly leaves the limit to the room
  // offered.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{70000}}) {
    SCOPED_TRACE(piece);
    std::string_view rest = plan;
    // The reader asks for up to room bytes and is told how many it got. Once rest is empty that is
    // 0, which marks the end of the plan.
    companion::PlanReader reader([&](char* into, std::size_t room) {
      const std::size_t taken = std::min({room, piece, rest.size()});
      std::copy_n(rest.data(), taken, into);
      rest.remove_prefix(taken);
      return taken;
    });
    std::vector<Expected> read;
    for (;;) {
      auto next = reader.Next();
      // Next gives an error, a row, or an empty optional at the end of the plan. Being fatal, this
      // check ends the test at the first error, before the std::get below could throw on it.
      ASSERT_TRUE(std::holds_alternative<std::optional<PlanRow>>(next))
          << companion::Describe(std::get<companion::PlanError>(next));
      const auto& row = std::get<std::optional<PlanRow>>(next);
      if (!row) break;
      read.push_back({row->line, companion::PlanLine(*row)});
    }
    EXPECT_EQ(read, written);
  }
}

// A plan holds at most kMostPlanRows rows, blank lines counted; past them it is refused as soon
// as the reader gets there, whatever follows.
TEST(PlanReaderTest, APlanPastTheMostRowsIsRefusedWhereItPassesThem) {
  const std::string row = "3,1,write-safe,2.5,,4\n";
  constexpr std::uint64_t most = companion::kMostPlanRows;
  // The cases stand on both sides of the limit, once with rows and once with blank lines. The two
  // of ten million show that the refusal comes on the way, not after the whole input has been
  // read.
  const struct {
    const char* what;
    std::uint64_t rows;
    std::uint64_t blankLines;  // after the rows
    bool taken;
  } cases[] = {
      {"the most rows", most, 0, true},
      {"one row more", most + 1, 0, false},
      {"a blank line among the most", most - 1, 1, true},
      {"a blank line past the most", most, 1, false},
      {"ten million rows", 10'000'000, 0, false},
      {"ten million blank lines", 0, 10'000'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan made as the reader asks for it, as a pipe would give it.
    std::uint64_t lines = 0, given = 0;
    std::string pending = kHeader;
    companion::PlanReader reader([&](char* into, std::size_t room) {
      // Lines are made only until the request can be met, so the ten million rows are never in
      // memory together.
      while (pending.size() < room) {
        if (lines < c.rows)
          pending += row;
        else if (lines < c.rows + c.blankLines)
          pending += "\n";
        else
          break;
        ++lines;
      }
      const std::size_t taken = std::min(room, pending.size());
      std::copy_n(pending.data(), taken, into);
      // What did not fit stays for the next call, so a row cut at the end of the room goes on
      // where it stopped.
      pending.erase(0, taken);
      given += taken;
      return taken;
    });
    std::uint64_t read = 0;
    std::optional<companion::PlanError> error;
    for (;;) {
      auto next = reader.Next();
      if (auto* refused = std::get_if<companion::PlanError>(&next)) {
        // Copied out because next is gone once the loop ends.
        error = *refused;
        break;
      }
      if (!std::get<std::optional<PlanRow>>(next)) break;
      ++read;
    }
    if (c.taken) {
      EXPECT_FALSE(error) << companion::Describe(*error);
      // Blank lines use up the limit but are not rows: the case with most - 1 rows and one blank
      // line is taken and gives most - 1.
      EXPECT_EQ(read, c.rows);
      continue;
    }
    EXPECT_TRUE(error) << read << " rows taken";
    // EXPECT_TRUE does not stop the test, and the checks below read the error, so a case without
    // one has to be left here.
    if (!error) continue;
    EXPECT_EQ(companion::Describe(*error),
              "line 100002: more than 100000 rows: a plan holds at most 100000, blank lines "
              "counted");
    // No byte past the line that went over is needed, beyond the block it came in.
    EXPECT_LE(given, kHeader.size() + (most + 1) * row.size() + 65536);
  }
}

// Each write has the read that sees it; only the module's memory is backed up.
TEST(PlanReaderTest, ReadsPairWithTheirWrites) {
  // The two directions exclude each other: a command has a read-back, a write-back, or neither.
  // write-ao and clear share read-ao, which has no write-back because it reads the output itself
  // and not a stored setting. The reset and refresh commands have neither.
  const struct {
    const char* command;
    const char* readBack;   // the read of --verify and compare
    const char* writeBack;  // the write --format plan turns the read into
  } cases[] = {
      {"write-ao", "read-ao", nullptr},
      {"clear", "read-ao", nullptr},
      {"read-ao", nullptr, nullptr},
      {"write-safe", "read-safe", nullptr},
      {"read-safe", nullptr, "write-safe"},
      {"write-poweron", "read-poweron", nullptr},
      {"read-poweron", nullptr, "write-poweron"},
      {"config-wdt", "get-wdt-config", nullptr},
      {"get-wdt-config", nullptr, "config-wdt"},
      {"reset-wdt", nullptr, nullptr},
      {"refresh-wdt", nullptr, nullptr},
  };
  // Both lookups return a pointer that may be null. Turning it into a name or "none" lets a
  // missing partner be compared, and printed on failure, like any other.
  auto name = [](const companion::CommandRow* row) {
    return row != nullptr ? std::string(row->name) : std::string("none");
  };
  for (const auto& c : cases) {
    const auto& table = companion::kCommands;
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const auto& e) { return e.name == c.command; });
    // Fatal, because entry is dereferenced below and the end of the table must not be.
    ASSERT_NE(entry, table.end()) << c.command;
    EXPECT_EQ(name(companion::ReadBackOf(*entry)), c.readBack ? c.readBack : "none") << c.command;
    EXPECT_EQ(name(companion::WriteBackOf(*entry)), c.writeBack ? c.writeBack : "none")
        << c.command;
  }
}

}  // namespace
