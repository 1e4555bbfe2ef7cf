#include "companion.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "command_line.h"
#include "console_dialog.h"
#include "console_text.h"
#include "frame.h"
#include "framework/exception.h"
#include "loaded_library.h"
#include "module_operations.h"
#include "operation_table.h"
#include "plan.h"
#include "record.h"
#include "report.h"
#include "resource.h"
#include "system.h"
#include "utf_conversion.h"
#include "version.h"
#include "visible_text.h"

namespace companion {

namespace {

inline constexpr std::u16string_view kNoValueRead = u"the library said it read, but gave no value";

// One run of the command, with its own port.
void RunOnce(const operations::OperationEntry& operation, operations::ModuleOperations& operations,
             ConsoleDialog& dialog) {
  // As the framework's command dispatch catches what escapes a button.
  try {
    (operations.*operation.run)();
  } catch (const fw::CException& error) {
    // The error goes through the dialog because Execute judges the run by the dialog's error text.
    dialog.ReportError(error.GetErrorMessage());
  } catch (const std::exception&) {
    // The exception's own what() text is not shown; a default CException supplies the message.
    dialog.ReportError(fw::CException().GetErrorMessage());
  }
}

// What ended a run early, as its last line says.
std::string_view StopReason() {
  switch (StopStatus()) {
    case kStopTerminate:
      return "terminated";
    case kStopHangUp:
      return "hung up";
    default:
      return "interrupted";
  }
}

// The first separator is a space and the later ones are dots, so parts 1, 2 and 3 give "mz4ao
// 1.2.3" and a line end.
std::string VersionText() {
  std::string text(kProgramName);
  char separator = ' ';
  for (std::uint16_t part : kProgramVersion) {
    text += separator + std::to_string(part);
    separator = '.';
  }
  return text + "\n";
}

void Print(std::FILE* stream, const std::string& text) { WriteText(stream, text); }

// A text that never reached its reader is no success.
bool Flushed(std::FILE* out, std::FILE* err) {
  // Both tests are needed: fflush reports on what is still buffered, while ferror remembers a
  // write that failed earlier, even if this flush succeeds.
  if (std::fflush(out) == 0 && !std::ferror(out)) return true;
  Print(err, std::string(kProgramName) + ": cannot write standard output\n");
  return false;
}

// One operation at one address, with the fields it reads: from the command
// line's lists, or from a plan's row.
struct Step {
  const CommandRow* command;
  std::int32_t slot;
  // Empty for a command that addresses only a module; Execute then leaves the channel fields
  // alone.
  std::optional<std::int32_t> channel;
  std::int32_t totalChannels = 0;
  // Empty for a command-line step, whose value already stands in the dialog from InitialFields.
  std::optional<float> value = {};           // a plan row's: written, or compared
  std::optional<std::int64_t> timeout = {};  // likewise
};

// The two values of a check, as the form shows values, or as their shortest
// texts where four decimals cannot tell them apart.
std::u16string Differs(std::string_view wrote, std::string_view read, const RunValues& written,
                       const RunValues& held) {
  std::string first, second;
  // A timeout on either side selects whole numbers; a side without one is shown as 0.
  if (written.timeout || held.timeout) {
    first = std::to_string(written.timeout.value_or(0));
    second = std::to_string(held.timeout.value_or(0));
  } else {
    first = ToUtf8(operations::FormatResult(u"%.4f", written.value.value_or(0.0f)));
    second = ToUtf8(operations::FormatResult(u"%.4f", held.value.value_or(0.0f)));
    // With values 1.00001 and 1.00002 both texts are "1.0000", which would report a difference
    // between equal numbers, so the shortest texts replace them.
    if (first == second) {
      first = NumberText(written.value.value_or(0.0f));
      second = NumberText(held.value.value_or(0.0f));
    }
  }
  return FromUtf8(std::string(wrote) + " " + first + ", " + std::string(read) + " " + second);
}

class Runs {
 public:
  Runs(const Invocation& invocation, iolib::IoLibrary* library, std::FILE* out, std::FILE* err,
       std::optional<Record> record, std::vector<PlanRow> plan, std::string planName)
      : invocation_(invocation),
        plan_(std::move(plan)),
        planName_(std::move(planName)),
        dialog_(InitialFields(invocation)),
        library_(invocation.dryRun ? nullptr : library),
        // The power-on trace goes to standard error, so that standard output holds
        // only the runs' lines, in whatever format.
        operations_(dialog_, library_, invocation.dryRun ? NullStream() : err),
        total_(Total(invocation, plan_)),
        progress_(err, total_, IsTerminal(err)),
        report_(invocation, out, err, progress_, IsTerminal(out)),
        record_(std::move(record)) {
    bool trace = invocation.command != nullptr && invocation.command->tracesModuleQuery;
    for (const PlanRow& row : plan_) {
      if (ReadBackOf(*row.command)->tracesModuleQuery) trace = true;
    }
    if (trace) progress_.EraseBeforeEachRun();
    if (record_) library_.beforeChange = [this](const iolib::Call& call) { return Begun(call); };
  }

  int All() {
    StopOnInterrupt interrupt;
    report_.Begin();
    if (invocation_.job == Job::kCommand) {
      Rounds();
    } else {
      for (const PlanRow& row : plan_) {
        if (stopped_) break;
        Do({row.command, row.slot, row.channel, row.totalChannels, row.value, row.timeout});
        if (failures_ != 0 && !invocation_.keepGoing && invocation_.job == Job::kApply &&
            !stopped_) {
          report_.Say("stopped at line " + std::to_string(row.line) + " of " + planName_ +
                      ", which failed");
          stopped_ = true;
        }
      }
    }
    progress_.Erase();
    if (interrupted_) {
      report_.Say(std::string(StopReason()) + ": " + std::to_string(done_) + " of " + Of() +
                  " runs done, " + std::to_string(failures_) + " failed; the port is closed");
    }
    Summary();
    return interrupted_                                         ? StopStatus()
           : failures_ != 0 || differences_ != 0 || recordLost_ ? kExitRunFailed
                                                                : kExitSuccess;
  }

 private:
  // Slot and channel are absent because Execute sets them for each step.
  static std::map<unsigned, std::u16string> InitialFields(const Invocation& invocation) {
    const std::u16string timeout = FromUtf8(std::to_string(invocation.timeout));
    const std::u16string total = FromUtf8(std::to_string(invocation.totalChannels));
    return {
        {IDC_TOTAL_CHANNELS, total}, {IDC_AO_VALUE, invocation.value}, {IDC_WDT_TIMEOUT, timeout}};
  }

  // Runs, or rows; 0 for a watch without end.
  static std::uint64_t Total(const Invocation& invocation, const std::vector<PlanRow>& plan) {
    if (invocation.job != Job::kCommand) return plan.size();
    if (invocation.watchSeconds && !invocation.rounds) return 0;
    // Two slots, four channels and three rounds give 24, matching one count of done_ per address
    // and round. A module command has no channels to multiply by, and a factor of 0 would read as
    // a watch without end.
    return invocation.slots.Count() *
           (AddressesChannel(*invocation.command) ? invocation.channels.Count() : 1) *
           static_cast<std::uint64_t>(invocation.rounds.value_or(1));
  }

  std::string Of() const { return total_ != 0 ? std::to_string(total_) : "unbounded"; }

  // The command over every address, once, or round after round with --watch.
  void Rounds() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(invocation_.watchSeconds.value_or(0.0)));
    auto next = Clock::now();
    for (std::int64_t round = 0; !stopped_; ++round) {
      if (round != 0) {
        if (!invocation_.watchSeconds || (invocation_.rounds && round == *invocation_.rounds))
          return;
        // A round that ran past the next one's start is followed at once, and the rounds
        // keep time from there: no round is made up for.
        next = std::max(next + period, Clock::now());
        // Ctrl-C ends the wait too, within a tenth of a second.
        while (!stopped_ && Clock::now() < next) {
          if (StopRequested()) {
            stopped_ = interrupted_ = true;
            return;
          }
          std::this_thread::sleep_for(
              std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(50)));
        }
      }
      OneRound();
      if (invocation_.watchSeconds) report_.Flush();
    }
  }

  // Ranges include both ends, and all channels of a slot come before the next slot: slots 1-2 with
  // channels 0-1 run as 1/0, 1/1, 2/0, 2/1.
  void OneRound() {
    const CommandRow& command = *invocation_.command;
    for (const NumberRange& slots : invocation_.slots.ranges) {
      for (std::int32_t slot = slots.first; slot <= slots.last && !stopped_; ++slot) {
        if (!AddressesChannel(command)) {
          Do({&command, slot, std::nullopt});
          continue;
        }
        for (const NumberRange& channels : invocation_.channels.ranges) {
          for (std::int32_t channel = channels.first; channel <= channels.last && !stopped_;
               ++channel) {
            Do({&command, slot, channel, invocation_.totalChannels});
          }
        }
      }
    }
  }

  // One step: the write or read, and then its check, each an operation of its own.
  void Do(const Step& step) {
    if (StopRequested()) {
      stopped_ = interrupted_ = true;
      return;
    }
    if (invocation_.job == Job::kCompare) {
      Check(step, *ReadBackOf(*step.command), {step.value, Timeout(step.timeout)}, "plan",
            "module holds");
    } else {
      RunOutcome run = Execute(*step.command, step);
      if (recordLost_) return;  // the change was withheld
      const bool written = run.ok;
      const RunValues values = run.values;
      if (!Finish(run)) return;
      if (invocation_.verify && written) {
        if (StopRequested()) {
          stopped_ = interrupted_ = true;
          return;
        }
        Check(step, *ReadBackOf(*step.command), values, "wrote", "read back");
      }
    }
    ++done_;
    progress_.Done(done_, step.slot, step.channel);
  }

  // Converts to the type the values read back are compared in. A number outside 0 to 4294967295
  // would wrap, so the range must be settled before this.
  static std::optional<std::uint32_t> Timeout(std::optional<std::int64_t> timeout) {
    if (!timeout) return std::nullopt;
    return static_cast<std::uint32_t>(*timeout);
  }

  // The read, and whether it holds what was written or planned.
  void Check(const Step& step, const CommandRow& read, const RunValues& expected,
             std::string_view wrote, std::string_view held) {
    RunOutcome run = Execute(read, step);
    run.operation = invocation_.job == Job::kCompare ? "compare" : "verify";
    run.check = true;
    std::u16string text;
    if (run.ok && run.calls == nullptr) {
      const bool same = expected.timeout ? run.values.timeout == expected.timeout
                                         : run.values.value && expected.value &&
                                               WithinTolerance(*run.values.value, *expected.value,
                                                               invocation_.tolerance);
      if (!same) {
        text = Differs(wrote, held, expected, run.values);
        run.ok = false;
        if (invocation_.job == Job::kCompare) {
          ++differences_;
          text = FromUtf8(std::string(step.command->name) + ": ") + text;
          run.result = text;
        } else {
          run.error = text;
        }
      }
    }
    Finish(run);
  }

  RunOutcome Execute(const CommandRow& command, const Step& step) {
    dialog_.SetFieldNumber(IDC_SLOT, step.slot);
    if (step.channel) {
      dialog_.SetFieldNumber(IDC_CHANNEL, *step.channel);
      dialog_.SetFieldNumber(IDC_TOTAL_CHANNELS, step.totalChannels);
    }
    if (invocation_.job != Job::kCommand) {
      if (step.value) dialog_.SetFieldText(IDC_AO_VALUE, FromUtf8(NumberText(*step.value)));
      if (step.timeout)
        dialog_.SetFieldNumber(IDC_WDT_TIMEOUT, static_cast<std::int32_t>(*step.timeout));
    }
    dialog_.StartRun();
    library_.StartRun();
    progress_.BeforeRun();
    running_ = &command;
    RunOnce(*operations::OperationOf(command.button), operations_, dialog_);
    time_ = TimeText(Now());

    RunOutcome run{
        step.slot,        step.channel,   command.name, library_.Values(), dialog_.Error().empty(),
        dialog_.Result(), dialog_.Error()};
    if (step.channel) run.totalChannels = step.totalChannels;
    if (library_.GaveNoValue()) {
      // What the form would show is the cell as the library was handed it.
      run.ok = false;
      run.result = {};
      run.error = kNoValueRead;
    }
    if (!run.ok) run.call = library_.FailedCall();
    run.time = time_;
    if (invocation_.dryRun) {
      run.result = {};  // nothing was read
      run.calls = &library_.Calls();
    }
    return run;
  }

  // Reports and records the run; false when the record took no more.
  bool Finish(const RunOutcome& run) {
    report_.Run(run);
    if (!run.ok && !(run.check && run.error.empty())) ++failures_;
    return Recorded(run);
  }

  // The record's line of what a call is about to change, before it is made: a program ended
  // before the outcome's line leaves this one. False withholds the call.
  bool Begun(const iolib::Call& call) {
    RunOutcome run{call.slot, std::nullopt, running_->name, {}, false, {}, {}};
    if (call.kind == iolib::CallKind::WriteValue) {
      run.channel = call.channel;
      run.totalChannels = call.totalChannels;
      run.values.value = call.value;
    } else if (call.kind == iolib::CallKind::WriteWatchdog) {
      run.values.timeout = static_cast<std::uint32_t>(call.timeout);
    }
    run.begun = true;
    return Recorded(run);
  }

  bool Recorded(const RunOutcome& run) {
    std::string error;
    if (!record_ || record_->Add(run, error)) return true;
    report_.Say("cannot add to the record " + platform::VisibleText(*invocation_.logPath) + ": " +
                platform::VisibleText(error) + "; stopped after " + std::to_string(done_) + " of " +
                Of() + " runs");
    stopped_ = recordLost_ = true;
    return false;
  }

  // A plan's last line: what was done.
  void Summary() {
    if (invocation_.job == Job::kCommand) return;
    // Reads like "compared 8 of 8 rows of plan.csv: 2 differ; 0 failed", or "applied 5 of 8 rows
    // of plan.csv, each read back; 1 failed".
    std::string line = invocation_.job == Job::kApply ? "applied " : "compared ";
    line += std::to_string(done_) + " of " + std::to_string(total_) + " rows of " + planName_;
    if (invocation_.dryRun) line += " as a dry run";
    line += invocation_.job == Job::kApply
                ? (invocation_.verify ? ", each read back" : ", none read back")
                : ": " + std::to_string(differences_) + " differ";
    line += "; " + std::to_string(failures_) + " failed";
    report_.Say(line);
  }

  const Invocation& invocation_;
  std::vector<PlanRow> plan_;
  std::string planName_;
  ConsoleDialog dialog_;
  RunRecorder library_;
  operations::ModuleOperations operations_;
  std::uint64_t total_;
  Progress progress_;
  Report report_;
  std::optional<Record> record_;
  std::string time_;
  const CommandRow* running_ = nullptr;  // the command whose operation runs now
  std::uint64_t done_ = 0;
  std::uint64_t failures_ = 0;
  std::uint64_t differences_ = 0;
  // Ends every loop, whatever the cause; interrupted_ and recordLost_ keep the cause for the exit
  // status.
  bool stopped_ = false;
  bool interrupted_ = false;
  bool recordLost_ = false;
};

// The whole plan, checked before the first call; its name for messages.
std::variant<std::vector<PlanRow>, std::string> ReadPlanFile(const std::string& path,
                                                             std::string& name) {
  const bool standardInput = path == "-";
  name = standardInput ? "standard input" : platform::VisibleText(path);
  std::ifstream file;
  if (!standardInput) {
    // A folder opens as a file of no bytes on some systems, which would read as an empty plan.
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error))
      return name + " is a folder, not a plan";
    file.open(std::filesystem::u8path(path), std::ios::binary);
    if (!file) return "cannot read the plan " + name;
  }
  // A failed read ends the bytes; it is named before what the reader made of them.
  bool unreadable = false;
  PlanReader reader([&](char* into, std::size_t room) -> std::size_t {
    if (standardInput) {
      const std::size_t got = std::fread(into, 1, room, stdin);
      unreadable = std::ferror(stdin) != 0;
      return got;
    }
    file.read(into, static_cast<std::streamsize>(room));
    unreadable = file.bad();
    return static_cast<std::size_t>(file.gcount());
  });
  std::vector<PlanRow> rows;
  for (;;) {
    auto next = reader.Next();
    if (unreadable)
      return "cannot read the plan " + std::string(standardInput ? "from " : "") + name;
    if (auto* error = std::get_if<PlanError>(&next)) return name + ", " + Describe(*error);
    std::optional<PlanRow>& row = std::get<std::optional<PlanRow>>(next);
    if (!row) break;
    rows.push_back(*row);
  }
  return rows;
}

}  // namespace

int Run(int argc, char* argv[], iolib::IoLibrary& library, std::FILE* out, std::FILE* err) {
  return Run(
      argc, argv, [&library](std::string&) { return &library; }, out, err);
}

int Run(int argc, char* argv[], const LibraryOpener& open, std::FILE* out, std::FILE* err) {
  IgnoreFileSizeSignal();
  const auto parsed = ParseCommandLine(argc, argv);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Print(err, std::string(kProgramName) + ": " + error->reason + "\n" + UsageText() + "Try '" +
                   std::string(kProgramName) + " --help' for more information.\n");
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  if (invocation.help || invocation.version) {
    Print(out,
          invocation.help ? HelpText() : VersionText() + iolib::Describe(iolib::LibraryByName()));
    return Flushed(out, err) ? kExitSuccess : kExitRunFailed;
  }

  // A plan is read whole and checked before the first call.
  std::vector<PlanRow> plan;
  std::string planName;
  if (invocation.job != Job::kCommand) {
    auto read = ReadPlanFile(invocation.planPath, planName);
    if (auto* reason = std::get_if<std::string>(&read)) {
      Print(err, std::string(kProgramName) + ": " + *reason + "\n");
      return kExitUsage;
    }
    plan = std::move(std::get<std::vector<PlanRow>>(read));
  }

  // A dry run calls nothing, so it needs no library.
  iolib::IoLibrary* library = nullptr;
  if (!invocation.dryRun) {
    std::string problem;
    library = open(problem);
    if (library == nullptr) {
      Print(err, std::string(kProgramName) + ": " + problem + "\n");
      return kExitRunFailed;
    }
  }

  // A run that cannot keep its record makes no call at all; a dry run keeps none.
  const bool recorded = invocation.logPath && !invocation.dryRun;
  std::string error;
  std::optional<Record> record = recorded ? Record::Open(*invocation.logPath, error) : std::nullopt;
  if (recorded && !record) {
    Print(err, std::string(kProgramName) + ": cannot keep the record in " +
                   platform::VisibleText(*invocation.logPath) + ": " +
                   platform::VisibleText(error) + "\n");
    return kExitRunFailed;
  }
  const int status =
      Runs(invocation, library, out, err, std::move(record), std::move(plan), std::move(planName))
          .All();
  // A stopped run says so by its status even when its output can no longer be written, as a
  // terminal that hung up cannot be.
  const bool stopped = status == StopStatus() && StopRequested();
  return Flushed(out, err) || stopped ? status : kExitRunFailed;
}

}  // namespace companion
