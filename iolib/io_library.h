// The seam between the operations and the I/O library: one virtual per C
// function, so tests can record every call.
#pragma once

#include <cstdint>

#include "zubsdk.h"  // for the handle type

namespace iolib {

using Handle = ZUB_HANDLE;

class IoLibrary {
 public:
  virtual ~IoLibrary() = default;

  virtual Handle uart_Open(const char* connection) = 0;
  virtual void uart_Close(Handle port) = 0;
  virtual std::int32_t uart_SendCmdExt(Handle port, const char* command, std::uint32_t commandSize,
                                       char* reply, std::uint32_t replySize) = 0;
  virtual std::int32_t zub_ChangeSlot(std::uint8_t slot) = 0;

  virtual std::int32_t zub_WriteAO(Handle port, std::int32_t slot, std::int32_t channel,
                                   std::int32_t totalChannels, float value) = 0;
  virtual std::int32_t zub_ReadAO(Handle port, std::int32_t slot, std::int32_t channel,
                                  std::int32_t totalChannels, float* value) = 0;

  virtual std::int32_t zub_SetModuleWDTConfig(Handle port, std::int32_t slot, std::int32_t enable,
                                              std::int32_t timeout, std::int32_t mode) = 0;
  virtual std::int32_t zub_GetModuleWDTConfig(Handle port, std::int32_t slot,
                                              std::uint32_t* enabled, std::uint32_t* timeout,
                                              std::uint32_t* state) = 0;
  virtual std::int32_t zub_ResetModuleWDT(Handle port, std::int32_t slot) = 0;
  virtual std::int32_t zub_RefreshModuleWDT(Handle port, std::int32_t slot) = 0;

  virtual std::int32_t zub_ReadModulePowerOnValueAO(Handle port, std::int32_t slot,
                                                    std::int32_t channel,
                                                    std::int32_t totalChannels, float* value) = 0;
  virtual std::int32_t zub_WriteModulePowerOnValueAO(Handle port, std::int32_t slot,
                                                     std::int32_t channel,
                                                     std::int32_t totalChannels, float value) = 0;
  virtual std::int32_t zub_ReadModuleSafeValueAO(Handle port, std::int32_t slot,
                                                 std::int32_t channel, std::int32_t totalChannels,
                                                 float* value) = 0;
  virtual std::int32_t zub_WriteModuleSafeValueAO(Handle port, std::int32_t slot,
                                                  std::int32_t channel, std::int32_t totalChannels,
                                                  float value) = 0;
};

}  // namespace iolib
