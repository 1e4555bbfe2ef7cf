/*
 * Turns each library call of a run into what the run reports. Begin puts a module-changing call to
 * the beforeChange hook, and Record takes the call with its result: the value sent or read back,
 * the name of a call that answered 0 and, in a dry run, the call as text. This state builds up
 * until StartRun clears it, so read a run's results before starting the next.
 */
#include "run_recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace companion {

// Without a precision, to_chars gives the fewest digits that read back as the same float. The
// longest fixed float needs about 50 characters, so 64 hold it. For -10 it gives "-10", which gets
// ".0"; 0.00001 has its point already.
std::string NumberText(float value) {
  char digits[64];
  const char* end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  std::string text(static_cast<const char*>(digits), end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

RunRecorder::RunRecorder(iolib::IoLibrary* library)
    : CallRecorder(library), dryRun_(library == nullptr) {
  fillsCell = false;
  presetsCells = true;
  // Never dereferenced: a dry run only passes it back to itself.
  openedHandle = reinterpret_cast<iolib::Handle>(0xD0D0);
}

bool ChangesModule(iolib::CallKind kind) {
  using iolib::CallKind;
  // Command is not among these, so a text command goes out without asking beforeChange.
  return kind == CallKind::WriteValue || kind == CallKind::WriteWatchdog ||
         kind == CallKind::Watchdog;
}

bool RunRecorder::Begin(const iolib::Call& call) {
  return !beforeChange || !ChangesModule(call.kind) || beforeChange(call);
}

void RunRecorder::Record(const iolib::Call& call) {
  using iolib::CallKind;
  // Noted whatever the call answered, so a failed write still reports what it tried to send.
  if (call.kind == CallKind::WriteValue) values_.value = call.value;
  if (call.kind == CallKind::WriteWatchdog)
    values_.timeout = static_cast<std::uint32_t>(call.timeout);
  // The cells were preset to what no module holds (a dry run leaves them as the form set them).
  const bool unfilled = !dryRun_ && ((call.valueRead && std::isnan(*call.valueRead)) ||
                                     call.timeoutRead == iolib::kUnfilledTimeout);
  // values_ keeps what an earlier call of the run left: after a write of 2.5, an unfilled
  // read-back still leaves 2.5 there, and only gaveNoValue_ tells.
  if (unfilled) {
    gaveNoValue_ = true;
  } else {
    if (call.valueRead) values_.value = call.valueRead;
    if (call.timeoutRead) values_.timeout = call.timeoutRead;
  }
  // An open that fails says so by its handle, a close decides nothing, and the form goes on
  // whatever the slot's selection answers.
  const bool decides =
      call.kind != CallKind::Open && call.kind != CallKind::Close && call.kind != CallKind::Slot;
  // A later failure replaces an earlier one. Only a view is kept, so the name's characters must
  // outlive the call.
  if (decides && call.result == 0) failed_ = call.name;
  if (dryRun_) calls_.push_back(DryRunText(call));
}

std::string DryRunText(const iolib::Call& call) {
  using iolib::CallKind;
  const std::string slot = "slot " + std::to_string(call.slot);
  std::string arguments;
  // There is no default: a kind without a case would show empty parentheses.
  switch (call.kind) {
    case CallKind::Open:
      arguments = "\"" + call.connection + "\"";
      break;
    case CallKind::Close:
      arguments = "port";
      break;
    case CallKind::Command:
      // The text stops at the first zero, but the size is the whole buffer's: "abc" in 16 bytes
      // shows as "abc", 16.
      arguments = "port, \"" +
                  std::string(call.command.begin(),
                              std::find(call.command.begin(), call.command.end(), '\0')) +
                  "\", " + std::to_string(call.command.size()) + ", reply, " +
                  std::to_string(call.replySize);
      break;
    case CallKind::Slot:
      arguments = std::to_string(call.slot);
      break;
    case CallKind::WriteValue:
    case CallKind::ReadValue:
      arguments =
          "port, " + slot + ", channel " + std::to_string(call.channel) + ", total channels " +
          std::to_string(call.totalChannels) + ", " +
          (call.kind == CallKind::ReadValue ? "value cell" : "value " + NumberText(call.value));
      break;
    case CallKind::WriteWatchdog:
      arguments = "port, " + slot + ", " + std::to_string(call.enable) + ", timeout " +
                  std::to_string(call.timeout) + ", " + std::to_string(call.mode);
      break;
    case CallKind::ReadWatchdog:
      arguments = "port, " + slot + ", cells";
      break;
    case CallKind::Watchdog:
      arguments = "port, " + slot;
      break;
  }
  return std::string(call.name) + "(" + arguments + ")";
}

}  // namespace companion
