// libzubsdk on the simulated rack: one process-wide Backplane on the monotonic clock,
// powered up on first use, and every call serialised by one mutex.
#include "zubsdk.h"

#include <chrono>
#include <mutex>
#include <type_traits>

#include "backplane.h"

static_assert(std::is_same_v<ZUB_HANDLE, zubsim::Handle>);

namespace {

struct Rack {
  std::mutex mutex;
  zubsim::Backplane backplane{[] { return std::chrono::steady_clock::now(); }};
};

Rack &TheRack() {
  static Rack rack;
  return rack;
}

// Not the place for the static: each instantiation would get a rack of its own.
template <typename Call>
auto OnRack(Call call) {
  Rack &rack = TheRack();
  const std::lock_guard lock(rack.mutex);
  return call(rack.backplane);
}

}  // namespace

extern "C" {

ZUB_HANDLE ZUBSDK_CALL uart_Open(const char *connection) {
  return OnRack([&](zubsim::Backplane &b) { return b.uart_Open(connection); });
}

int32_t ZUBSDK_CALL uart_Close(ZUB_HANDLE port) {
  return OnRack([&](zubsim::Backplane &b) { return b.uart_Close(port); });
}

int32_t ZUBSDK_CALL uart_SendCmdExt(ZUB_HANDLE port, const char *command, uint32_t commandSize,
                                    char *reply, uint32_t replySize) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.uart_SendCmdExt(port, command, commandSize, reply, replySize);
  });
}

int32_t ZUBSDK_CALL zub_ChangeSlot(uint8_t slot) {
  return OnRack([&](zubsim::Backplane &b) { return b.zub_ChangeSlot(slot); });
}

int32_t ZUBSDK_CALL zub_WriteAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                int32_t totalChannels, float value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_WriteAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_ReadAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                               int32_t totalChannels, float *value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_ReadAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_SetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, int32_t enable,
                                           int32_t timeout, int32_t mode) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_SetModuleWDTConfig(port, slot, enable, timeout, mode);
  });
}

int32_t ZUBSDK_CALL zub_GetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, uint32_t *enabled,
                                           uint32_t *timeout, uint32_t *state) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_GetModuleWDTConfig(port, slot, enabled, timeout, state);
  });
}

int32_t ZUBSDK_CALL zub_ResetModuleWDT(ZUB_HANDLE port, int32_t slot) {
  return OnRack([&](zubsim::Backplane &b) { return b.zub_ResetModuleWDT(port, slot); });
}

int32_t ZUBSDK_CALL zub_RefreshModuleWDT(ZUB_HANDLE port, int32_t slot) {
  return OnRack([&](zubsim::Backplane &b) { return b.zub_RefreshModuleWDT(port, slot); });
}

int32_t ZUBSDK_CALL zub_ReadModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                 int32_t totalChannels, float *value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_ReadModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_WriteModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                  int32_t totalChannels, float value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_WriteModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_ReadModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                              int32_t totalChannels, float *value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_ReadModuleSafeValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_WriteModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                               int32_t totalChannels, float value) {
  return OnRack([&](zubsim::Backplane &b) {
    return b.zub_WriteModuleSafeValueAO(port, slot, channel, totalChannels, value);
  });
}

}  // extern "C"
