// How the runs are reported: the formats on standard output, errors on
// standard error, and the progress line of a long run on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "run_recorder.h"
#include "system.h"

namespace companion {

// One run of the command at one address.
struct RunOutcome {
  std::int32_t slot;
  std::optional<std::int32_t> channel;  // none for the commands that address a module
  std::string_view operation;           // the command's name
  RunValues values;
  bool ok;
  std::u16string_view result;                       // what the form would show in a field, labelled
  std::u16string_view error;                        // what it would show in a box, on one line
  const std::vector<std::string>* calls = nullptr;  // with --dry-run, what it would call
  std::optional<std::int32_t> totalChannels = {};   // with the channel
  std::string_view call = {};                       // the library call that failed it, if one did
  std::string_view time = {};                       // when it ran, as TimeText gives it
  // A value read back by --verify or compare: in text, shown only when it
  // differs, as the result when it is a difference, as the error when not.
  bool check = false;
  // A record line written before a call that changes the module, which its outcome follows.
  bool begun = false;
};

// ISO 8601 with the offset and milliseconds: 2026-12-20T14:05:09.042+01:00.
std::string TimeText(const LocalTime& time);

// The line of a run over more than a few dozen addresses on a terminal:
// "mz4ao: 120 of 448 done, slot 2 channel 55", redrawn at most ten times a
// second, and erased before anything else is written to standard error.
class Progress {
 public:
  static constexpr std::uint64_t kShownAbove = 48;

  Progress(std::FILE* err, std::uint64_t total, bool onTerminal);
  void Done(std::uint64_t done, std::int32_t slot, std::optional<std::int32_t> channel);
  void Erase();
  // The command writes to standard error itself (the power-on trace): the line
  // is erased before every run and redrawn after it.
  void EraseBeforeEachRun() { eraseEachRun_ = true; }
  void BeforeRun() {
    if (eraseEachRun_) Erase();
  }

 private:
  std::FILE* err_;
  std::uint64_t total_;
  bool shown_;
  bool eraseEachRun_ = false;
  std::size_t drawn_ = 0;  // characters on the line now
  std::chrono::steady_clock::time_point next_{};
};

class Report {
 public:
  // outOnTerminal: standard output shares the terminal with the progress line,
  // which is then erased before each line there too.
  Report(const Invocation& invocation, std::FILE* out, std::FILE* err, Progress& progress,
         bool outOnTerminal);

  void Begin();  // the CSV header row
  void Run(const RunOutcome& run);
  // A line of the program's own on standard error, after its name.
  void Say(std::string_view text);
  // What standard output holds so far, to its reader: a watch's round reaches a pipe as it ends.
  void Flush() { std::fflush(out_); }

 private:
  void Text(const RunOutcome& run);
  void Csv(const RunOutcome& run);
  void Json(const RunOutcome& run);
  void Plan(const RunOutcome& run);
  void Address(const RunOutcome& run);  // into line_
  void Write(std::FILE* stream);        // line_ and a line feed

  Format format_;
  const CommandRow* writeBack_;  // --format plan's rows
  bool quiet_;
  std::FILE* out_;
  std::FILE* err_;
  Progress& progress_;
  bool outOnTerminal_;
  std::string line_;  // the line being written, kept to reuse its storage
};

// The message a machine-readable line carries: the error, or the result, or
// with --dry-run the calls.
std::string MessageOf(const RunOutcome& run);

// The run's CSV fields, in the order of kRunColumns: --format csv and the record both write them.
void AppendRunFields(std::string& line, const RunOutcome& run);

// One CSV field, quoted when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& line, std::string_view field);

}  // namespace companion
