/*
 * Stands between an operation and the real library: each call is passed on, or, when library_ is
 * null, written down as text and answered with success. On the way it keeps the value or timeout
 * involved in values_, which the reports read after the run. StartRun has to come before each run,
 * or calls pile up and a value from an earlier run is reported again. Values and Calls return
 * references to the members, so StartRun also empties what an earlier caller still refers to.
 */
#include "run_library.h"

#include <algorithm>
#include <charconv>

namespace companion {

namespace {
// Never dereferenced: a dry run only passes it back to itself.
const iolib::Handle kDryPort = reinterpret_cast<iolib::Handle>(0xD0D0);

std::string Slot(std::int32_t slot) { return "slot " + std::to_string(slot); }
}  // namespace

std::string NumberText(float value) {
  // Fixed notation never uses an exponent, so the text can be long: the largest float has 39
  // digits and the smallest ones need nearly 50 characters with sign and point. 64 holds them all.
  char digits[64];
  const char* end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  std::string text(static_cast<const char*>(digits), end);
  // A whole number comes out without a point, so 10 gives "10" and becomes "10.0", while 2.5 is
  // left as it is.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Returns 1 because 0 means failure in these calls, so a method can return the result of Note
// directly as its own success.
std::int32_t RunLibrary::Note(std::string call) {
  calls_.push_back(std::move(call));
  return 1;
}

// Shared by the calls that address a channel; last is the finished text of the final argument.
// Slot 3, channel 1 of 4 and "value 2.5" give zub_WriteAO(port, slot 3, channel 1, total channels
// 4, value 2.5).
std::int32_t RunLibrary::NoteChannelCall(const char* name, std::int32_t slot, std::int32_t channel,
                                         std::int32_t totalChannels, const std::string& last) {
  return Note(std::string(name) + "(port, " + Slot(slot) + ", channel " + std::to_string(channel) +
              ", total channels " + std::to_string(totalChannels) + ", " + last + ")");
}

// The library call is an argument of this one, so it has finished and its cell can be read by now.
// On 0 the cell is not looked at and values_ keeps what it held. On success the value replaces one
// written earlier in the same run.
std::int32_t RunLibrary::Read(std::int32_t result, const float* value) {
  if (result != 0) values_.value = *value;
  return result;
}

// The dry handle is not null, so a caller that tests for a failed open goes on.
iolib::Handle RunLibrary::uart_Open(const char* connection) {
  if (library_ != nullptr) return library_->uart_Open(connection);
  Note("uart_Open(\"" + std::string(connection) + "\")");
  return kDryPort;
}

void RunLibrary::uart_Close(iolib::Handle port) {
  if (library_ != nullptr) return library_->uart_Close(port);
  Note("uart_Close(port)");
}

std::int32_t RunLibrary::uart_SendCmdExt(iolib::Handle port, const char* command,
                                         std::uint32_t commandSize, char* reply,
                                         std::uint32_t replySize) {
  if (library_ != nullptr)
    return library_->uart_SendCmdExt(port, command, commandSize, reply, replySize);
  // The command may be padded with zeros, so the text stops at the first one, or at commandSize if
  // there is none, and never reads past the buffer. The size shown is still the full one: the four
  // bytes a, b, 0, 0 appear as "ab", 4.
  return Note("uart_SendCmdExt(port, \"" +
              std::string(command, std::find(command, command + commandSize, '\0')) + "\", " +
              std::to_string(commandSize) + ", reply, " + std::to_string(replySize) + ")");
}

std::int32_t RunLibrary::zub_ChangeSlot(std::uint8_t slot) {
  if (library_ != nullptr) return library_->zub_ChangeSlot(slot);
  // to_string takes the 8-bit slot as a number, so slot 3 prints as 3 and not as a control
  // character.
  return Note("zub_ChangeSlot(" + std::to_string(slot) + ")");
}

std::int32_t RunLibrary::zub_WriteAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                                     std::int32_t totalChannels, float value) {
  // Noted before the call and whatever it answers, so a failed write still reports the value it
  // tried to send. A read is noted only after it succeeds.
  values_.value = value;
  if (library_ != nullptr) return library_->zub_WriteAO(port, slot, channel, totalChannels, value);
  return NoteChannelCall("zub_WriteAO", slot, channel, totalChannels, "value " + NumberText(value));
}

std::int32_t RunLibrary::zub_ReadAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                                    std::int32_t totalChannels, float* value) {
  if (library_ != nullptr)
    return Read(library_->zub_ReadAO(port, slot, channel, totalChannels, value), value);
  // A dry run has no value to report: values_ is left alone, and the text says "value cell" where
  // a write shows its number.
  return NoteChannelCall("zub_ReadAO", slot, channel, totalChannels, "value cell");
}

std::int32_t RunLibrary::zub_SetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                                std::int32_t enable, std::int32_t timeout,
                                                std::int32_t mode) {
  // Kept as unsigned to share one field with the timeout read back, so a negative timeout would
  // show wrapped: -1 as 4294967295. Like a written value, it is noted before the outcome is known.
  values_.timeout = static_cast<std::uint32_t>(timeout);
  if (library_ != nullptr)
    return library_->zub_SetModuleWDTConfig(port, slot, enable, timeout, mode);
  return Note("zub_SetModuleWDTConfig(port, " + Slot(slot) + ", " + std::to_string(enable) +
              ", timeout " + std::to_string(timeout) + ", " + std::to_string(mode) + ")");
}

std::int32_t RunLibrary::zub_GetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                                std::uint32_t* enabled, std::uint32_t* timeout,
                                                std::uint32_t* state) {
  if (library_ == nullptr) return Note("zub_GetModuleWDTConfig(port, " + Slot(slot) + ", cells)");
  const std::int32_t result = library_->zub_GetModuleWDTConfig(port, slot, enabled, timeout, state);
  // Only a successful answer makes the cell worth reporting. The enabled and state cells go to the
  // caller alone and are not kept in values_.
  if (result != 0) values_.timeout = *timeout;
  return result;
}

// This call and the refresh below carry neither a value nor a timeout, so values_ keeps what an
// earlier call of the run noted.
std::int32_t RunLibrary::zub_ResetModuleWDT(iolib::Handle port, std::int32_t slot) {
  if (library_ != nullptr) return library_->zub_ResetModuleWDT(port, slot);
  return Note("zub_ResetModuleWDT(port, " + Slot(slot) + ")");
}

std::int32_t RunLibrary::zub_RefreshModuleWDT(iolib::Handle port, std::int32_t slot) {
  if (library_ != nullptr) return library_->zub_RefreshModuleWDT(port, slot);
  return Note("zub_RefreshModuleWDT(port, " + Slot(slot) + ")");
}

std::int32_t RunLibrary::zub_ReadModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                      std::int32_t channel,
                                                      std::int32_t totalChannels, float* value) {
  if (library_ != nullptr) {
    // Read notes the power-on value in the same field as a current output value; what kind of
    // value it is follows only from the command that ran.
    return Read(library_->zub_ReadModulePowerOnValueAO(port, slot, channel, totalChannels, value),
                value);
  }
  return NoteChannelCall("zub_ReadModulePowerOnValueAO", slot, channel, totalChannels,
                         "value cell");
}

std::int32_t RunLibrary::zub_WriteModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                       std::int32_t channel,
                                                       std::int32_t totalChannels, float value) {
  // Set ahead of the call, as in zub_WriteAO, so a dry run reports this value too.
  values_.value = value;
  if (library_ != nullptr)
    return library_->zub_WriteModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  return NoteChannelCall("zub_WriteModulePowerOnValueAO", slot, channel, totalChannels,
                         "value " + NumberText(value));
}

std::int32_t RunLibrary::zub_ReadModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                   std::int32_t channel, std::int32_t totalChannels,
                                                   float* value) {
  if (library_ != nullptr) {
    // The cell is passed twice: to the library, which fills it, and to Read, which copies it into
    // values_ only on success.
    return Read(library_->zub_ReadModuleSafeValueAO(port, slot, channel, totalChannels, value),
                value);
  }
  return NoteChannelCall("zub_ReadModuleSafeValueAO", slot, channel, totalChannels, "value cell");
}

std::int32_t RunLibrary::zub_WriteModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                    std::int32_t channel,
                                                    std::int32_t totalChannels, float value) {
  // A later read in the same run overwrites this, so after a write with a read-back the report
  // holds what the module returned, provided that read succeeded.
  values_.value = value;
  if (library_ != nullptr)
    return library_->zub_WriteModuleSafeValueAO(port, slot, channel, totalChannels, value);
  return NoteChannelCall("zub_WriteModuleSafeValueAO", slot, channel, totalChannels,
                         "value " + NumberText(value));
}

}  // namespace companion
