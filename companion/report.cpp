/*
 * Shows the outcome of runs in the format the invocation chose, with a progress line beside it.
 * Begin writes the header that CSV and plan output need; Run then passes an outcome to Text, Csv,
 * Json or Plan, which build it in the shared line_ and send it through Write. An error also gets a
 * line on the error stream. The free functions for CSV fields keep no state, and the record's
 * lines are built with them too.
 */
#include "report.h"

#include <utf8.h>

#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>

#include "columns.h"
#include "console_text.h"
#include "plan.h"

namespace companion {

namespace {

void AppendNumber(std::string& line, std::int64_t number) {
  // A 64-bit number needs at most 20 characters, sign included. to_chars writes no terminating
  // zero, so the end comes from the pointer it returns.
  char digits[24];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void AppendUtf8(std::string& line, std::u16string_view text) {
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(line));
}

// JSON holds the value as the number its shortest text names, so that 0.1f
// shows as 0.1 and not as the double nearest to it.
double AsDecimal(float value) {
  // A plain cast of 0.1f would give 0.10000000149011612; reading the text "0.1" back as a double
  // shows as 0.1.
  const std::string text = NumberText(value);
  double decimal = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), decimal);
  return decimal;
}

}  // namespace

std::string TimeText(const LocalTime& time) {
  // The size is split without its sign: -210 minutes gives 3 and 30, printed as "-03:30".
  const long offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                time.fields.tm_year + 1900, time.fields.tm_mon + 1, time.fields.tm_mday,
                time.fields.tm_hour, time.fields.tm_min, time.fields.tm_sec, time.milliseconds,
                time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

// --- Progress --------------------------------------------------------------------

Progress::Progress(std::FILE* err, std::uint64_t total, bool onTerminal)
    : err_(err), total_(total), shown_(onTerminal && total > kShownAbove) {}

void Progress::Done(std::uint64_t done, std::int32_t slot, std::optional<std::int32_t> channel) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!eraseEachRun_ && now < next_ && done < total_) return;
  // The steady clock does not jump when the system's time is set, so the pause between redraws
  // stays 100 ms.
  next_ = now + std::chrono::milliseconds(100);
  std::string line = "\r" + std::string(kProgramName) + ": " + std::to_string(done) + " of " +
                     std::to_string(total_) + " done, slot " + std::to_string(slot);
  if (channel) line += " channel " + std::to_string(*channel);
  // The leading carriage return takes no room on the screen. If the line before was 40 wide and
  // this one is 37, three spaces cover what would be left of it.
  const std::size_t width = line.size() - 1;
  if (width < drawn_) line.append(drawn_ - width, ' ');
  drawn_ = width;
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void Progress::Erase() {
  // With nothing drawn this does nothing, so Write can call it before any line. The last carriage
  // return leaves the cursor at the start for the text that follows.
  if (drawn_ == 0) return;
  const std::string blank = "\r" + std::string(drawn_, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), err_);
  std::fflush(err_);
  drawn_ = 0;
}

// --- Report ----------------------------------------------------------------------

std::string MessageOf(const RunOutcome& run) {
  std::string message;
  // A run that lists its calls shows those, joined by "; ", and its error and result are not
  // looked at.
  if (run.calls != nullptr) {
    for (const std::string& call : *run.calls) message += (message.empty() ? "" : "; ") + call;
    return message;
  }
  AppendUtf8(message, run.error.empty() ? run.result : run.error);
  return message;
}

// Quotes only a field that needs it, and doubles the quotes inside: a"b becomes "a""b", which
// PlanReader::Record reads back as a"b.
void AppendCsvField(std::string& line, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// Writes the seven fields of kRunColumns without a line end. An absent channel, value or timeout
// leaves its field empty but keeps the comma, so the columns stay in line.
void AppendRunFields(std::string& line, const RunOutcome& run) {
  AppendCsvField(line, run.operation);
  AppendNumber(line.append(","), run.slot);
  line += ',';
  if (run.channel) AppendNumber(line, *run.channel);
  line += ',';
  if (run.values.value) line += NumberText(*run.values.value);
  line += ',';
  if (run.values.timeout) AppendNumber(line, *run.values.timeout);
  // begun is tested first, so ok has no say for such a run, and its message is the fixed one.
  line.append(",").append(run.begun ? kResultBegun : run.ok ? kResultOk : kResultFailed);
  AppendCsvField(line.append(","), run.begun ? kBegunMessage : MessageOf(run));
}

// The write is looked up once. writeBack_ stays null without a command, or when the command is no
// backed-up read, and Plan then writes no rows.
Report::Report(const Invocation& invocation, std::FILE* out, std::FILE* err, Progress& progress,
               bool outOnTerminal)
    : format_(invocation.format),
      writeBack_(invocation.command != nullptr ? WriteBackOf(*invocation.command) : nullptr),
      quiet_(invocation.quiet),
      out_(out),
      err_(err),
      progress_(progress),
      outOnTerminal_(outOnTerminal) {}

void Report::Begin() {
  if (format_ != Format::kCsv && format_ != Format::kPlan) return;
  line_ = format_ == Format::kCsv ? CsvHeader() : PlanHeader();
  Write(out_);
}

void Report::Run(const RunOutcome& run) {
  switch (format_) {
    case Format::kText:
      Text(run);
      break;
    case Format::kCsv:
      Csv(run);
      break;
    case Format::kJson:
      Json(run);
      break;
    case Format::kPlan:
      Plan(run);
      break;
  }
  // The format's own line is out by now, so line_ can be used again. This comes in addition to
  // what the format shows, in quiet mode too.
  if (!run.error.empty()) {
    line_.assign(kProgramName).append(": ");
    Address(run);
    AppendUtf8(line_, run.error);
    if (!run.call.empty()) line_.append(" (").append(run.call).append(" returned 0)");
    Write(err_);
  }
}

void Report::Say(std::string_view text) {
  line_.assign(kProgramName).append(": ").append(text);
  Write(err_);
}

// Only appends: the caller must have emptied line_ or put its own beginning there.
void Report::Address(const RunOutcome& run) {
  AppendNumber(line_.append("slot "), run.slot);
  if (run.channel) AppendNumber(line_.append(" channel "), *run.channel);
  line_.append(": ");
}

void Report::Write(std::FILE* stream) {
  // Progress is drawn on the error stream, so output elsewhere disturbs it only when it goes to
  // the terminal. Erasing comes first, or the new text would land on the progress line.
  if (stream == err_ || outOnTerminal_) progress_.Erase();
  line_ += '\n';
  WriteText(stream, line_);  // a console gets it in its own wide characters
}

void Report::Text(const RunOutcome& run) {
  // Listed calls get a line each, before the quiet and check rules are looked at.
  if (run.calls != nullptr) {
    for (const std::string& call : *run.calls) {
      line_.clear();
      Address(run);
      line_.append("would call ").append(call);
      Write(out_);
    }
    return;
  }
  // A check's own line is shown only when it is a difference; -q keeps a line per address.
  if (run.check && (quiet_ || run.ok || !run.error.empty())) return;
  line_.clear();
  // -q gives every address its line, so that a script's lines match its
  // addresses: a failed run's is empty, its error on standard error.
  if (quiet_) {
    if (run.ok && run.values.value) {
      line_ = NumberText(*run.values.value);
    } else if (run.ok && run.values.timeout) {
      AppendNumber(line_, *run.values.timeout);
    } else if (run.ok) {
      AppendUtf8(line_, run.result);
    }
  } else {
    if (run.result.empty()) return;
    Address(run);
    AppendUtf8(line_, run.result);
  }
  Write(out_);
}

void Report::Csv(const RunOutcome& run) {
  line_.clear();
  AppendRunFields(line_, run);
  line_ += ',';
  if (run.totalChannels) AppendNumber(line_, *run.totalChannels);
  line_.append(",").append(run.call).append(",").append(run.time);
  Write(out_);
}

void Report::Plan(const RunOutcome& run) {
  if (!run.ok || run.calls != nullptr || writeBack_ == nullptr) return;  // errors say why
  PlanRow row;
  row.command = writeBack_;
  row.slot = run.slot;
  row.channel = run.channel;
  // The 0 is not printed: PlanLine writes the total only together with a channel.
  row.totalChannels = run.totalChannels.value_or(0);
  row.value = run.values.value;
  row.timeout = run.values.timeout;
  line_ = PlanLine(row);
  Write(out_);
}

void Report::Json(const RunOutcome& run) {
  // ordered_json keeps the keys in the order they are set, here that of the CSV columns. An absent
  // value is written as null, so every object has the same keys.
  nlohmann::ordered_json object;
  object[kCommandColumn] = run.operation;
  object[kSlotColumn] = run.slot;
  object[kChannelColumn] = run.channel ? nlohmann::ordered_json(*run.channel) : nullptr;
  object[kValueColumn] =
      run.values.value ? nlohmann::ordered_json(AsDecimal(*run.values.value)) : nullptr;
  object[kTimeoutColumn] =
      run.values.timeout ? nlohmann::ordered_json(*run.values.timeout) : nullptr;
  object[kResultColumn] = run.ok ? kResultOk : kResultFailed;
  object[kMessageColumn] = MessageOf(run);
  object[kTotalChannelsColumn] =
      run.totalChannels ? nlohmann::ordered_json(*run.totalChannels) : nullptr;
  object[kCallColumn] = run.call;
  object[kTimeColumn] = run.time;
  // An indent of -1 keeps the object on one line, so each line of output is one run. With replace,
  // bytes that are not valid UTF-8 become U+FFFD, where the default handler would throw.
  line_ = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  Write(out_);
}

}  // namespace companion
