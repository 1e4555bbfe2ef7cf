// Plan files: one write per row, in the columns --format csv names, for
// apply, compare and the backups that --format plan writes. A plan is outside
// input: every row is checked as strictly as the command line, and the reader
// takes bytes from a source a block at a time, so it runs on a buffer too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "columns.h"
#include "commands.h"

namespace companion {

// The columns of --format csv, in order; a plan holds those marked, in the
// same order, and a reader of a plan passes over the others.
struct CsvColumn {
  std::string_view name;
  bool inPlan;
};
inline constexpr std::array<CsvColumn, kRunColumnNames.size() + kReportColumnNames.size()>
    kCsvColumns = {{
        {kCommandColumn, true},
        {kSlotColumn, true},
        {kChannelColumn, true},
        {kValueColumn, true},
        {kTimeoutColumn, true},
        {kResultColumn, false},
        {kMessageColumn, false},
        {kTotalChannelsColumn, true},
        {kCallColumn, false},
        {kTimeColumn, false},
    }};
constexpr bool InCsvOrder() {
  for (std::size_t i = 0; i < kCsvColumns.size(); ++i) {
    const std::string_view name = i < kRunColumnNames.size()
                                      ? kRunColumnNames[i]
                                      : kReportColumnNames[i - kRunColumnNames.size()];
    if (kCsvColumns[i].name != name) return false;
  }
  return true;
}
static_assert(InCsvOrder(), "kCsvColumns follows the columns of a run, then a report's");

// The header rows: every column, or a plan's alone.
std::string CsvHeader();
std::string PlanHeader();

// A writing command and the read that sees what it wrote: the read of
// --verify and compare, and the one --format plan turns back into the write.
struct ReadBack {
  std::string_view write;
  std::string_view read;
  bool backsUp;  // the read's value is the module's memory, not a live output
};
inline constexpr std::array<ReadBack, 5> kReadBacks = {{
    {"write-ao", "read-ao", false},
    {"clear", "read-ao", false},
    {"write-safe", "read-safe", true},
    {"write-poweron", "read-poweron", true},
    {"config-wdt", "get-wdt-config", true},
}};

// The read for a writing command, the write for a backed-up read; null for
// any other command.
const CommandRow* ReadBackOf(const CommandRow& write);
const CommandRow* WriteBackOf(const CommandRow& read);

// One write at one address.
struct PlanRow {
  const CommandRow* command = nullptr;  // one of kReadBacks' writes
  std::int32_t slot = 0;
  std::optional<std::int32_t> channel;  // for the commands that address a channel
  std::int32_t totalChannels = 0;       // with the channel
  std::optional<float> value;           // what it writes: clear's 0.0 too
  std::optional<std::int64_t> timeout;  // config-wdt's: read back, it may lie past what it takes
  std::uint64_t line = 0;               // where the row starts
};

// Where a plan is bad, and why: column 0 for the row as a whole.
struct PlanError {
  std::uint64_t line;
  std::size_t column;
  std::string reason;
  std::string_view columnName = {};  // a plan column's, where the header named it
};

// "line 3, column 4 (value): ..."; the caller puts the file's name before it.
std::string Describe(const PlanError& error);

// The most rows a plan holds: a full rack's three kinds of row, 7 slots by 64 channels, many
// times over. A plan past it is refused whole, before any call, as soon as its reader gets
// there; blank lines count as rows, so that an endless input ends as well.
inline constexpr std::uint64_t kMostPlanRows = 100000;

// Fills into with up to room bytes and says how many; 0 at the end.
using ByteSource = std::function<std::size_t(char* into, std::size_t room)>;

class PlanReader {
 public:
  explicit PlanReader(ByteSource source);
  PlanReader(const PlanReader&) = delete;
  PlanReader& operator=(const PlanReader&) = delete;

  // The next row, or nullopt at the end of the plan; after an error, the
  // reading is over. The header is read with the first row.
  std::variant<std::optional<PlanRow>, PlanError> Next();

 private:
  struct Field {
    std::string text;
    std::uint64_t line;
  };
  int Get();
  int Peek();
  // One record's fields; false at the end of the bytes.
  std::variant<bool, PlanError> Record();
  std::optional<PlanError> Header();
  std::variant<PlanRow, PlanError> Row() const;

  ByteSource source_;
  std::array<char, 65536> block_{};
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool drained_ = false;
  std::uint64_t line_ = 1;
  std::uint64_t recordLine_ = 1;
  bool headerRead_ = false;
  bool anyRow_ = false;
  std::uint64_t taken_ = 0;  // rows and blank lines after the header
  bool failed_ = false;
  std::vector<Field> fields_;
  std::vector<int> columns_;  // by field: which plan column, or -1 for one ignored
};

// Every row of a whole plan in memory, or its first bad row.
std::variant<std::vector<PlanRow>, PlanError> ReadPlan(std::string_view bytes);

// The row as --format plan writes it, without the line feed.
std::string PlanLine(const PlanRow& row);

}  // namespace companion
