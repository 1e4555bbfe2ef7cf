// The production form of the seam: straight calls into the linked libzubsdk.
// Kept apart so that only the program itself refers to the library's symbols.
#pragma once

#include "io_library.h"

namespace iolib {

// Passes each virtual call of the seam to the global library function of the same name, with the
// arguments in the same order and the result unchanged. It holds no state: the handle from
// uart_Open goes back to the caller, who gives it to the later calls and finally to uart_Close.
// Failures come back as the library reports them, with no check or retry here.
class LinkedIoLibrary final : public IoLibrary {
 public:
  // The leading :: is needed here and below: without it the name would find this member, which
  // would call itself without end.
  Handle uart_Open(const char* connection) override { return ::uart_Open(connection); }
  void uart_Close(Handle port) override { ::uart_Close(port); }
  std::int32_t uart_SendCmdExt(Handle port, const char* command, std::uint32_t commandSize,
                               char* reply, std::uint32_t replySize) override {
    return ::uart_SendCmdExt(port, command, commandSize, reply, replySize);
  }
  // Takes no handle, and the slot is a single byte here, while the other calls take it as 32 bits.
  std::int32_t zub_ChangeSlot(std::uint8_t slot) override { return ::zub_ChangeSlot(slot); }

  std::int32_t zub_WriteAO(Handle port, std::int32_t slot, std::int32_t channel,
                           std::int32_t totalChannels, float value) override {
    return ::zub_WriteAO(port, slot, channel, totalChannels, value);
  }
  // The library writes through the caller's pointer; no copy is made in between.
  std::int32_t zub_ReadAO(Handle port, std::int32_t slot, std::int32_t channel,
                          std::int32_t totalChannels, float* value) override {
    return ::zub_ReadAO(port, slot, channel, totalChannels, value);
  }

  std::int32_t zub_SetModuleWDTConfig(Handle port, std::int32_t slot, std::int32_t enable,
                                      std::int32_t timeout, std::int32_t mode) override {
    return ::zub_SetModuleWDTConfig(port, slot, enable, timeout, mode);
  }
  // The timeout is unsigned here but signed in zub_SetModuleWDTConfig, and the last cell is a
  // state, not the mode set there.
  std::int32_t zub_GetModuleWDTConfig(Handle port, std::int32_t slot, std::uint32_t* enabled,
                                      std::uint32_t* timeout, std::uint32_t* state) override {
    return ::zub_GetModuleWDTConfig(port, slot, enabled, timeout, state);
  }
  std::int32_t zub_ResetModuleWDT(Handle port, std::int32_t slot) override {
    return ::zub_ResetModuleWDT(port, slot);
  }
  std::int32_t zub_RefreshModuleWDT(Handle port, std::int32_t slot) override {
    return ::zub_RefreshModuleWDT(port, slot);
  }

  // The power-on and safe value calls share the signatures of zub_ReadAO and zub_WriteAO, so the
  // compiler would not notice one forwarded to another.
  std::int32_t zub_ReadModulePowerOnValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                            std::int32_t totalChannels, float* value) override {
    return ::zub_ReadModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  }
  std::int32_t zub_WriteModulePowerOnValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                             std::int32_t totalChannels, float value) override {
    return ::zub_WriteModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  }
  std::int32_t zub_ReadModuleSafeValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                         std::int32_t totalChannels, float* value) override {
    return ::zub_ReadModuleSafeValueAO(port, slot, channel, totalChannels, value);
  }
  std::int32_t zub_WriteModuleSafeValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                          std::int32_t totalChannels, float value) override {
    return ::zub_WriteModuleSafeValueAO(port, slot, channel, totalChannels, value);
  }
};

}  // namespace iolib
