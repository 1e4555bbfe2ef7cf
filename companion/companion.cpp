#include "companion.h"

#include <exception>
#include <string>

#include "command_line.h"
#include "console_dialog.h"
#include "console_text.h"
#include "framework/exception.h"
#include "loaded_library.h"
#include "module_operations.h"
#include "operation_table.h"
#include "record.h"
#include "report.h"
#include "resource.h"
#include "system.h"
#include "utf_conversion.h"
#include "version.h"

namespace companion {

namespace {

// One run of the command, with its own port.
void RunOnce(const operations::OperationEntry& operation, operations::ModuleOperations& operations,
             ConsoleDialog& dialog) {
  // As the framework's command dispatch catches what escapes a button.
  try {
    (operations.*operation.run)();
  } catch (const fw::CException& error) {
    dialog.ReportError(error.GetErrorMessage());
  } catch (const std::exception&) {
    dialog.ReportError(fw::CException().GetErrorMessage());
  }
}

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
  if (std::fflush(out) == 0 && !std::ferror(out)) return true;
  Print(err, std::string(kProgramName) + ": cannot write standard output\n");
  return false;
}

class Runs {
 public:
  Runs(const Invocation& invocation, iolib::IoLibrary& library, std::FILE* out, std::FILE* err,
       std::optional<Record> record)
      : invocation_(invocation),
        command_(*invocation.command),
        operation_(*operations::OperationOf(command_.button)),
        dialog_(InitialFields(invocation)),
        library_(invocation.dryRun ? nullptr : &library),
        // The power-on trace goes to standard error, so that standard output holds
        // only the runs' lines, in whatever format.
        operations_(dialog_, library_, invocation.dryRun ? NullStream() : err),
        total_(invocation.slots.Count() *
               (AddressesChannel(command_) ? invocation.channels.Count() : 1)),
        progress_(err, total_, IsTerminal(err)),
        report_(invocation, out, err, progress_, IsTerminal(out)),
        record_(std::move(record)) {
    if (command_.tracesModuleQuery) progress_.EraseBeforeEachRun();
  }

  int All() {
    StopOnInterrupt interrupt;
    report_.Begin();
    for (const NumberRange& slots : invocation_.slots.ranges) {
      for (std::int32_t slot = slots.first; slot <= slots.last && !stopped_; ++slot) {
        if (!AddressesChannel(command_)) {
          At(slot, std::nullopt);
          continue;
        }
        for (const NumberRange& channels : invocation_.channels.ranges) {
          for (std::int32_t channel = channels.first; channel <= channels.last && !stopped_;
               ++channel) {
            At(slot, channel);
          }
        }
      }
    }
    progress_.Erase();
    if (interrupted_) {
      report_.Say("interrupted: " + std::to_string(done_) + " of " + std::to_string(total_) +
                  " runs done, " + std::to_string(failures_) + " failed; the port is closed");
    }
    return interrupted_                    ? kExitInterrupted
           : failures_ != 0 || recordLost_ ? kExitRunFailed
                                           : kExitSuccess;
  }

 private:
  static std::map<unsigned, std::u16string> InitialFields(const Invocation& invocation) {
    const std::u16string timeout = FromUtf8(std::to_string(invocation.timeout));
    const std::u16string total = FromUtf8(std::to_string(invocation.totalChannels));
    return {
        {IDC_TOTAL_CHANNELS, total}, {IDC_AO_VALUE, invocation.value}, {IDC_WDT_TIMEOUT, timeout}};
  }

  void At(std::int32_t slot, std::optional<std::int32_t> channel) {
    if (StopRequested()) {
      stopped_ = interrupted_ = true;
      return;
    }
    dialog_.SetFieldNumber(IDC_SLOT, slot);
    if (channel) dialog_.SetFieldNumber(IDC_CHANNEL, *channel);
    dialog_.StartRun();
    library_.StartRun();
    progress_.BeforeRun();
    RunOnce(operation_, operations_, dialog_);

    RunOutcome run{slot,
                   channel,
                   command_.name,
                   library_.Values(),
                   dialog_.Error().empty(),
                   dialog_.Result(),
                   dialog_.Error()};
    if (invocation_.dryRun) {
      run.result = {};  // nothing was read
      run.calls = &library_.Calls();
    }
    report_.Run(run);
    ++done_;
    if (!run.ok) ++failures_;
    std::string error;
    if (record_ && !record_->Add(run, error)) {
      report_.Say("cannot add to the record " + *invocation_.logPath + ": " + error +
                  "; stopped after " + std::to_string(done_) + " of " + std::to_string(total_) +
                  " runs");
      stopped_ = recordLost_ = true;
      return;
    }
    progress_.Done(done_, slot, channel);
  }

  const Invocation& invocation_;
  const CommandRow& command_;
  const operations::OperationEntry& operation_;
  ConsoleDialog dialog_;
  RunLibrary library_;
  operations::ModuleOperations operations_;
  std::uint64_t total_;
  Progress progress_;
  Report report_;
  std::optional<Record> record_;
  std::uint64_t done_ = 0;
  std::uint64_t failures_ = 0;
  bool stopped_ = false;
  bool interrupted_ = false;
  bool recordLost_ = false;
};

}  // namespace

int Run(int argc, char* argv[], iolib::IoLibrary& library, std::FILE* out, std::FILE* err) {
  const auto parsed = ParseCommandLine(argc, argv);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Print(err, std::string(kProgramName) + ": " + error->reason + "\n" + UsageText() + "Try '" +
                   std::string(kProgramName) + " --help' for more information.\n");
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  if (invocation.help || invocation.version) {
    Print(out,
          invocation.help ? HelpText() : VersionText() + iolib::Describe(iolib::LinkedLibrary()));
    return Flushed(out, err) ? kExitSuccess : kExitRunFailed;
  }

  // A run that cannot keep its record makes no call at all; a dry run keeps none.
  const bool recorded = invocation.logPath && !invocation.dryRun;
  std::string error;
  std::optional<Record> record = recorded ? Record::Open(*invocation.logPath, error) : std::nullopt;
  if (recorded && !record) {
    Print(err, std::string(kProgramName) + ": cannot keep the record in " + *invocation.logPath +
                   ": " + error + "\n");
    return kExitRunFailed;
  }
  const int status = Runs(invocation, library, out, err, std::move(record)).All();
  return Flushed(out, err) ? status : kExitRunFailed;
}

}  // namespace companion
