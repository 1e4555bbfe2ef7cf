// What the companion's runs call: the call recorder over the library, noting the value each run
// wrote or read for the machine-readable formats and the record, and which call failed; with
// --dry-run it calls nothing and notes each call as text instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call_recorder.h"

namespace companion {

// What one run sent or got back, as the formats report it.
struct RunValues {
  std::optional<float> value;            // written, or read by a successful call
  std::optional<std::uint32_t> timeout;  // set, or read back by a successful call
};

class RunRecorder final : public iolib::CallRecorder {
 public:
  // Null for a dry run: every call then succeeds and changes nothing, and the
  // cells and the reply stay as the operation left them, so a run goes the
  // way of a module that answers.
  explicit RunRecorder(iolib::IoLibrary* library);

  // Since the last StartRun.
  const RunValues& Values() const { return values_; }
  // With a dry run, one text per call, in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  // The last call that answered 0: the library gives no error code, so its name is all a
  // failure can say beyond the form's text. Empty when every call succeeded.
  std::string_view FailedCall() const { return failed_; }
  // A read that answered success but left its cell as it was given: the value the form shows
  // then is none the module gave.
  bool GaveNoValue() const { return gaveNoValue_; }
  void StartRun() {
    values_ = {};
    calls_.clear();
    failed_ = {};
    gaveNoValue_ = false;
  }

  // Told before each call that changes a module, with what it will send; false withholds the
  // call, which then fails unmade.
  std::function<bool(const iolib::Call&)> beforeChange;

 private:
  void Record(const iolib::Call& call) override;
  bool Begin(const iolib::Call& call) override;

  bool dryRun_;
  RunValues values_;
  std::vector<std::string> calls_;
  std::string_view failed_;
  bool gaveNoValue_ = false;
};

// The calls that change what a module holds or does: writes, and the watchdog's set, reset
// and refresh.
bool ChangesModule(iolib::CallKind kind);

// A call as --dry-run shows it: uart_Open(""), zub_WriteAO(port, slot 3, channel 1, total
// channels 4, value 2.5), zub_GetModuleWDTConfig(port, slot 3, cells), ...
std::string DryRunText(const iolib::Call& call);

// A value as every output but the form's lines shows it: the shortest text
// that reads back as the same float, always with a decimal point, whatever
// the locale ("3.5", "-10.0", "0.00001").
std::string NumberText(float value);

}  // namespace companion
