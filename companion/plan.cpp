/*
 * Turns the bytes of a CSV plan into checked rows, and a row back into its line. Next drives the
 * reading: Header before the first row, then per call one Record, which splits bytes into fields_,
 * and one Row, which checks those fields and builds a PlanRow. Header leaves in columns_ which
 * plan column each field belongs to, so the file may order its columns freely. An error ends the
 * reading for good. ReadPlan runs the same reader over a buffer in memory.
 */
#include "plan.h"

#include <algorithm>
#include <cstring>

#include "frame.h"
#include "numbers.h"
#include "run_recorder.h"
#include "utf_conversion.h"

namespace companion {

namespace {

// Indices into kCsvColumns.
enum Column : int {
  kPlanCommand = 0,
  kPlanSlot = 1,
  kPlanChannel = 2,
  kPlanValue = 3,
  kPlanTimeout = 4,
  // 5 and 6 are the result and message columns, which a plan does not hold. These numbers follow
  // kCsvColumns by hand: its static_assert compares names only, so a column moved there must be
  // moved here too.
  kPlanTotalChannels = 7,
};
// Stands in columns_ for a known column that a plan passes over. Its field still counts toward the
// width of a row.
constexpr int kIgnored = -1;

// No plan field needs more: a longer one is a wrong file, and is not kept.
constexpr std::size_t kFieldRoom = 256;
// Header refuses unknown and repeated names, so a good row has at most one field per known column.
// The bound stops a line of endless commas from filling memory.
constexpr std::size_t kMostFields = 2 * kCsvColumns.size();

// Peek gives bytes as 0 to 255, so -1 cannot be mistaken for one.
constexpr int kEnd = -1;

std::string Joined(bool planOnly) {
  std::string header;
  for (const CsvColumn& column : kCsvColumns) {
    if (planOnly && !column.inPlan) continue;
    header.append(header.empty() ? "" : ",").append(column.name);
  }
  return header;
}

// The match is exact, case included. The pointer is into kCommands itself, so a PlanRow keeps it
// without owning anything.
const CommandRow* Command(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string WritingCommands() {
  std::string names;
  for (const ReadBack& pair : kReadBacks)
    names.append(names.empty() ? "" : ", ").append(pair.write);
  return names;
}

std::string Name(int column) {
  return std::string(kCsvColumns[static_cast<std::size_t>(column)].name);
}

void AppendNumber(std::string& line, std::int64_t number) { line += std::to_string(number); }

PlanError TooManyRows(std::uint64_t line) {
  const std::string most = std::to_string(kMostPlanRows);
  return PlanError{
      line, 0,
      "more than " + most + " rows: a plan holds at most " + most + ", blank lines counted"};
}

}  // namespace

std::string CsvHeader() { return Joined(false); }
std::string PlanHeader() { return Joined(true); }

// Null is how Row recognises a command that a plan cannot hold.
const CommandRow* ReadBackOf(const CommandRow& write) {
  for (const ReadBack& pair : kReadBacks) {
    if (pair.write == write.name) return Command(pair.read);
  }
  return nullptr;
}

// read-ao is paired with two writes, neither marked backsUp, so it gives null here and a live
// output is not turned back into a write.
const CommandRow* WriteBackOf(const CommandRow& read) {
  for (const ReadBack& pair : kReadBacks) {
    if (pair.backsUp && pair.read == read.name) return Command(pair.write);
  }
  return nullptr;
}

std::string Describe(const PlanError& error) {
  std::string text = "line " + std::to_string(error.line);
  if (error.column != 0) {
    text += ", column " + std::to_string(error.column);
    if (!error.columnName.empty()) text.append(" (").append(error.columnName).append(")");
  }
  return text + ": " + error.reason;
}

PlanReader::PlanReader(ByteSource source) : source_(std::move(source)) {}

// Asks the source for more only when the block is used up. A short block is not the end; a block
// of 0 bytes is, and the source is not called again after it. The cast keeps a 0xFF byte from
// turning into -1, which would read as kEnd.
int PlanReader::Peek() {
  if (at_ == end_ && !drained_) {
    at_ = 0;
    end_ = source_(block_.data(), block_.size());
    drained_ = end_ == 0;
  }
  return at_ < end_ ? static_cast<unsigned char>(block_[at_]) : kEnd;
}

int PlanReader::Get() {
  const int c = Peek();
  if (c != kEnd) ++at_;
  return c;
}

// RFC 4180: fields separated by commas, records by CRLF or LF; a quoted field
// holds commas, line breaks and doubled quotes. Blank lines are passed over.
std::variant<bool, PlanError> PlanReader::Record() {
  // From here on c is the byte taken but not yet dealt with; both field loops leave the delimiter
  // that stopped them in it.
  fields_.clear();
  int c = Get();
  while (c == '\n' || c == '\r') {
    // A CR right before an LF is passed over and the LF counted, so CR LF CR LF makes two blank
    // lines, not four. A lone CR counts as a line end.
    if (c == '\n' || Peek() != '\n') {
      if (headerRead_ && ++taken_ > kMostPlanRows) return TooManyRows(line_);
      ++line_;
    }
    c = Get();
  }
  if (c == kEnd) return false;
  // Kept apart from line_, which moves on when a quoted field holds line breaks, while the row is
  // reported where it starts.
  recordLine_ = line_;
  // The header is not counted, as headerRead_ is still false while it is read. Row 100000 passes
  // and the next one is refused.
  if (headerRead_ && ++taken_ > kMostPlanRows) return TooManyRows(line_);
  for (;;) {
    if (fields_.size() == kMostFields)
      return PlanError{recordLine_, 0, "more than " + std::to_string(kMostFields) + " fields"};
    // The reference stays good because fields_ grows only here, at the start of a round. The size
    // after adding is the field's number counted from 1.
    Field& field = fields_.emplace_back(Field{{}, line_});
    const std::size_t column = fields_.size();
    auto tooLong = [&] {
      return PlanError{field.line, column,
                       "a field longer than " + std::to_string(kFieldRoom) + " characters"};
    };
    if (c == '"') {
      for (;;) {
        c = Get();
        if (c == kEnd) return PlanError{field.line, column, "the quote is never closed"};
        if (c == '"') {
          // A quote followed by another stands for one quote: "a""b" gives a"b. A quote followed
          // by anything else closes the field.
          if (Peek() != '"') break;
          c = Get();
        }
        if (c == '\n') ++line_;
        // Tested before the byte is added, so a field of exactly kFieldRoom still fits.
        if (field.text.size() == kFieldRoom) return tooLong();
        field.text += static_cast<char>(c);
      }
      c = Get();
      if (c != ',' && c != '\n' && c != '\r' && c != kEnd)
        return PlanError{field.line, column, "text after the closing quote"};
    } else {
      while (c != ',' && c != '\n' && c != '\r' && c != kEnd) {
        if (c == '"') return PlanError{field.line, column, "a quote inside an unquoted field"};
        if (field.text.size() == kFieldRoom) return tooLong();
        field.text += static_cast<char>(c);
        c = Get();
      }
    }
    // Going round again opens a field even if nothing follows the comma: the line "a," has two
    // fields, the second empty.
    if (c == ',') {
      c = Get();
      continue;
    }
    // Takes the LF of a CR LF now, or the next call would count it as a blank line. A last row
    // without a line end is still a row; the call after it returns false.
    if (c == '\r' && Peek() == '\n') Get();
    if (c != kEnd) ++line_;
    return true;
  }
}

std::optional<PlanError> PlanReader::Header() {
  // A spreadsheet's byte order mark.
  if (Peek() == static_cast<unsigned char>(kByteOrderMark[0])) {
    // Bytes taken cannot be put back, so once the first byte of the mark is seen the others must
    // follow.
    for (const char b : kByteOrderMark) {
      if (Get() != static_cast<unsigned char>(b))
        return PlanError{1, 1, "not UTF-8 text: a plan starts with its header " + PlanHeader()};
    }
  }
  auto record = Record();
  if (auto* error = std::get_if<PlanError>(&record)) return *error;
  if (!std::get<bool>(record))
    return PlanError{1, 0, "the plan is empty: it starts with its header " + PlanHeader()};
  columns_.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::string& name = fields_[i].text;
    const auto known = std::find_if(kCsvColumns.begin(), kCsvColumns.end(),
                                    [&](const CsvColumn& column) { return column.name == name; });
    if (known == kCsvColumns.end()) {
      return PlanError{recordLine_, i + 1,
                       Quoted(name) + " is no column of a plan; its header is " + PlanHeader()};
    }
    const int index = static_cast<int>(known - kCsvColumns.begin());
    if (std::find(columns_.begin(), columns_.end(), index) != columns_.end())
      return PlanError{recordLine_, i + 1, "the column " + name + " is named twice"};
    columns_.push_back(index);
  }
  // Every row needs these two. Other columns may be absent, and Row objects only when a command
  // reads one of them.
  for (const int needed : {kPlanSlot, kPlanCommand}) {
    if (std::find(columns_.begin(), columns_.end(), needed) == columns_.end())
      return PlanError{recordLine_, 0,
                       "the header has no column " +
                           std::string(kCsvColumns[static_cast<std::size_t>(needed)].name)};
  }
  // Done after the search for repeated names, so that a passed-over column named twice is refused
  // as well.
  for (int& column : columns_) {
    if (!kCsvColumns[static_cast<std::size_t>(column)].inPlan) column = kIgnored;
  }
  return std::nullopt;
}

std::variant<PlanRow, PlanError> PlanReader::Row() const {
  if (fields_.size() != columns_.size()) {
    return PlanError{recordLine_, 0,
                     std::to_string(fields_.size()) + " fields where the header has " +
                         std::to_string(columns_.size())};
  }
  // The field of each plan column, if the header has it.
  std::array<const Field*, kCsvColumns.size()> at{};
  // Counted from 1; 0 where the header lacks the column, which PlanError takes as the row as a
  // whole.
  std::array<std::size_t, kCsvColumns.size()> columnNumber{};
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == kIgnored) continue;
    at[static_cast<std::size_t>(columns_[i])] = &fields_[i];
    columnNumber[static_cast<std::size_t>(columns_[i])] = i + 1;
  }
  // Names the field's own line, which lies below the row's start when an earlier field holds line
  // breaks.
  auto error = [&](int column, std::string reason) {
    const std::size_t c = static_cast<std::size_t>(column);
    const std::uint64_t line = at[c] != nullptr ? at[c]->line : recordLine_;
    if (at[c] == nullptr) reason += ", and the header has no column " + Name(column);
    return PlanError{line, columnNumber[c], std::move(reason), kCsvColumns[c].name};
  };
  // A column the header lacks reads as an empty field, so the checks below treat both alike.
  auto text = [&](int column) -> std::string_view {
    const Field* field = at[static_cast<std::size_t>(column)];
    return field != nullptr ? std::string_view(field->text) : std::string_view();
  };

  PlanRow row;
  row.line = recordLine_;
  const std::string_view name = text(kPlanCommand);
  const CommandRow* command = Command(name);
  if (command == nullptr) return error(kPlanCommand, "unknown command " + Quoted(name));
  if (ReadBackOf(*command) == nullptr) {
    return error(kPlanCommand, std::string(command->name) +
                                   (command->changesModule ? " writes nothing that can be read back"
                                                           : " reads the module") +
                                   "; a plan holds the writing commands " + WritingCommands());
  }
  row.command = command;

  // Every field the command reads, and none that it does not.
  struct Need {
    int column;
    bool reads;
  };
  const Need needs[] = {
      {kPlanSlot, true},
      {kPlanTotalChannels, AddressesChannel(*command)},
      {kPlanChannel, AddressesChannel(*command)},
      {kPlanValue, command->reads.Has(Option::kValue)},
      {kPlanTimeout, command->reads.Has(Option::kTimeout)},
  };
  for (const Need& need : needs) {
    const std::string_view field = text(need.column);
    if (!need.reads) {
      if (!field.empty())
        return error(need.column, std::string(command->name) + " takes no " + Name(need.column));
      continue;
    }
    if (field.empty())
      return error(need.column, std::string(command->name) + " needs its " + Name(need.column));
    std::variant<std::int32_t, std::string> parsed = 0;
    switch (need.column) {
      case kPlanSlot:
        parsed = ParseNumber(field, kSlotBounds);
        break;
      case kPlanTotalChannels:
        parsed = ParseNumber(field, kTotalChannelBounds);
        break;
      case kPlanChannel:
        parsed = ParseNumber(field, kChannelBounds);
        break;
      case kPlanTimeout:
        parsed = ParseNumber(field, kTimeoutBounds);
        break;
      // A value has its own parser and message, so it is stored here, and continue skips the
      // storing of whole numbers below.
      case kPlanValue: {
        const std::u16string value = FromUtf8(field);
        row.value = operations::ParseValueText(value);
        if (!row.value) return error(need.column, ToUtf8(operations::InvalidValueMessage(value)));
        continue;
      }
    }
    if (auto* reason = std::get_if<std::string>(&parsed)) return error(need.column, *reason);
    const std::int32_t number = std::get<std::int32_t>(parsed);
    switch (need.column) {
      case kPlanSlot:
        row.slot = number;
        break;
      case kPlanTotalChannels:
        row.totalChannels = number;
        break;
      case kPlanChannel:
        row.channel = number;
        break;
      // Only the timeout is left: the value has gone round by continue.
      default:
        row.timeout = number;
        break;
    }
  }
  if (!command->reads.Has(Option::kValue) && !command->reads.Has(Option::kTimeout))
    row.value = 0.0f;  // clear
  return row;
}

std::variant<std::optional<PlanRow>, PlanError> PlanReader::Next() {
  auto fail = [this](PlanError error) {
    failed_ = true;
    return error;
  };
  // The error is handed out once; calls after it look like the end of the plan.
  if (failed_) return std::optional<PlanRow>();
  if (!headerRead_) {
    if (std::optional<PlanError> error = Header()) return fail(*error);
    headerRead_ = true;
  }
  auto record = Record();
  if (auto* error = std::get_if<PlanError>(&record)) {
    // Record knows fields by number only, so the name is added here. It stays empty for a field
    // beyond the header's width or in a passed-over column.
    if (error->column != 0 && error->column <= columns_.size() &&
        columns_[error->column - 1] != kIgnored)
      error->columnName = kCsvColumns[static_cast<std::size_t>(columns_[error->column - 1])].name;
    return fail(*error);
  }
  if (!std::get<bool>(record)) {
    if (!anyRow_) return fail(PlanError{line_, 0, "the plan has its header but no row"});
    return std::optional<PlanRow>();
  }
  auto row = Row();
  if (auto* error = std::get_if<PlanError>(&row)) return fail(*error);
  anyRow_ = true;
  return std::optional<PlanRow>(std::get<PlanRow>(row));
}

std::variant<std::vector<PlanRow>, PlanError> ReadPlan(std::string_view bytes) {
  // bytes is captured by reference and shortened by each call, so it serves as the reading
  // position; once it is empty, 0 tells the reader that the plan is over.
  PlanReader reader([&bytes](char* into, std::size_t room) {
    const std::size_t taken = std::min(room, bytes.size());
    std::memcpy(into, bytes.data(), taken);
    bytes.remove_prefix(taken);
    return taken;
  });
  std::vector<PlanRow> rows;
  for (;;) {
    auto next = reader.Next();
    // All or nothing: the rows read before the bad one are dropped.
    if (auto* error = std::get_if<PlanError>(&next)) return *error;
    std::optional<PlanRow>& row = std::get<std::optional<PlanRow>>(next);
    if (!row) return rows;
    rows.push_back(*row);
  }
}

// The order is PlanHeader's, and an absent field keeps its comma: a clear of channel 2 of 4 in
// slot 1 gives "clear,1,2,,,4".
std::string PlanLine(const PlanRow& row) {
  std::string line(row.command->name);
  AppendNumber(line.append(","), row.slot);
  line += ',';
  if (row.channel) AppendNumber(line, *row.channel);
  line += ',';
  // clear carries 0.0 in row.value but has no value option. Writing it out would make a row that
  // Row refuses, as clear takes no value.
  if (row.command->reads.Has(Option::kValue) && row.value) line += NumberText(*row.value);
  line += ',';
  if (row.timeout) AppendNumber(line, *row.timeout);
  line += ',';
  if (row.channel) AppendNumber(line, row.totalChannels);
  return line;
}

}  // namespace companion
