/*
 * Passes each library call on with its arguments unchanged and returns the library's answer
 * unchanged. The calls whose answer of 0 counts as a failure go through Noted, which keeps the
 * call's name; opening, closing and changing the slot bypass it. A run begins with StartRun, the
 * operation then works against this object as its library, and FailedCall afterwards names the
 * last call that answered 0.
 */
#include "failed_call.h"

namespace companion {

// The handle is returned without being looked at, so an open that fails leaves FailedCall as it
// was. The caller has to judge the handle itself.
iolib::Handle CallWatch::uart_Open(const char* connection) {
  return library_.uart_Open(connection);
}

// There is no answer to note, so closing the port after a failure keeps the failed call's name for
// the report.
void CallWatch::uart_Close(iolib::Handle port) { library_.uart_Close(port); }

// The library writes straight into the caller's reply buffer. Only the returned number is judged;
// the reply's text is not read here.
std::int32_t CallWatch::uart_SendCmdExt(iolib::Handle port, const char* command,
                                        std::uint32_t commandSize, char* reply,
                                        std::uint32_t replySize) {
  return Noted("uart_SendCmdExt",
               library_.uart_SendCmdExt(port, command, commandSize, reply, replySize));
}

// Its answer decides nothing: the form goes on whatever it says.
std::int32_t CallWatch::zub_ChangeSlot(std::uint8_t slot) { return library_.zub_ChangeSlot(slot); }

std::int32_t CallWatch::zub_WriteAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                                    std::int32_t totalChannels, float value) {
  return Noted("zub_WriteAO", library_.zub_WriteAO(port, slot, channel, totalChannels, value));
}

// On an answer of 0 the name is noted, but whatever the library left in value is passed back as it
// is.
std::int32_t CallWatch::zub_ReadAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                                   std::int32_t totalChannels, float* value) {
  return Noted("zub_ReadAO", library_.zub_ReadAO(port, slot, channel, totalChannels, value));
}

// Slot, enable, timeout and mode share one type, so swapping two of them here would still compile.
std::int32_t CallWatch::zub_SetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                               std::int32_t enable, std::int32_t timeout,
                                               std::int32_t mode) {
  return Noted("zub_SetModuleWDTConfig",
               library_.zub_SetModuleWDTConfig(port, slot, enable, timeout, mode));
}

// Only the returned number marks a failure: an answer of 1 with enabled set to 0 notes nothing.
std::int32_t CallWatch::zub_GetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                               std::uint32_t* enabled, std::uint32_t* timeout,
                                               std::uint32_t* state) {
  return Noted("zub_GetModuleWDTConfig",
               library_.zub_GetModuleWDTConfig(port, slot, enabled, timeout, state));
}

std::int32_t CallWatch::zub_ResetModuleWDT(iolib::Handle port, std::int32_t slot) {
  return Noted("zub_ResetModuleWDT", library_.zub_ResetModuleWDT(port, slot));
}

std::int32_t CallWatch::zub_RefreshModuleWDT(iolib::Handle port, std::int32_t slot) {
  return Noted("zub_RefreshModuleWDT", library_.zub_RefreshModuleWDT(port, slot));
}

// The power-on and safe value calls have matching signatures, so the name given to Noted and the
// call beside it must be changed together; the compiler will not catch a mismatch.
std::int32_t CallWatch::zub_ReadModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                     std::int32_t channel,
                                                     std::int32_t totalChannels, float* value) {
  return Noted("zub_ReadModulePowerOnValueAO",
               library_.zub_ReadModulePowerOnValueAO(port, slot, channel, totalChannels, value));
}

std::int32_t CallWatch::zub_WriteModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                      std::int32_t channel,
                                                      std::int32_t totalChannels, float value) {
  return Noted("zub_WriteModulePowerOnValueAO",
               library_.zub_WriteModulePowerOnValueAO(port, slot, channel, totalChannels, value));
}

std::int32_t CallWatch::zub_ReadModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                  std::int32_t channel, std::int32_t totalChannels,
                                                  float* value) {
  return Noted("zub_ReadModuleSafeValueAO",
               library_.zub_ReadModuleSafeValueAO(port, slot, channel, totalChannels, value));
}

std::int32_t CallWatch::zub_WriteModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                   std::int32_t channel, std::int32_t totalChannels,
                                                   float value) {
  return Noted("zub_WriteModuleSafeValueAO",
               library_.zub_WriteModuleSafeValueAO(port, slot, channel, totalChannels, value));
}

}  // namespace companion
