// libzubsdk on the machine's shared rack (SharedRack, found by FindRack on the first call).
// Calls from this process's threads take turns on one mutex; the rack's own lock serialises
// them with other processes. No exception leaves a call: a rack that cannot be used fails the
// call and says why on standard error, once for each new reason, and again when a fault comes
// back after it was mended. A call on a handle that is not this process's open port fails at
// once, without the rack, so an operation whose open failed ends without further waits.
#include "zubsdk.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "backplane.h"
#include "rack_file.h"
#include "shared_rack.h"

static_assert(std::is_same_v<ZUB_HANDLE, zubsim::Handle>);

namespace {

struct Rack {
  std::mutex mutex;
  std::optional<zubsim::SharedRack> shared;
  std::string reported;  // the last reason given on standard error, until mended
  zubsim::RackError::Stops stops = zubsim::RackError::Stops::EveryCall;
};

void Report(Rack &rack, const std::string &reason, zubsim::RackError::Stops stops) {
  if (rack.reported == reason) return;
  rack.reported = reason;
  rack.stops = stops;
  std::fprintf(stderr, "libzubsdk: %s; %s until this is mended\n", reason.c_str(),
               stops == zubsim::RackError::Stops::Changes ? "every call that changes the rack fails"
                                                          : "every call fails");
}

// Mended once a call of the kind the fault stopped has gone through.
void ForgetMended(Rack &rack, zubsim::SharedRack::CallCounts before) {
  const zubsim::SharedRack::CallCounts after = rack.shared->Counts();
  const bool mended = rack.stops == zubsim::RackError::Stops::Changes
                          ? after.writes != before.writes
                          : after.calls != before.calls;
  if (mended) rack.reported.clear();
}

Rack &TheRack() {
  static Rack rack;
  return rack;
}

// Not the place for the static: each instantiation would get a rack of its own.
template <typename Call>
auto OnRack(Call call) -> std::invoke_result_t<Call, zubsim::SharedRack &> {
  Rack &rack = TheRack();
  const std::lock_guard lock(rack.mutex);
  try {
    if (!rack.shared) {
      const zubsim::RackLocation where = zubsim::FindRack();
      rack.shared.emplace(where.file, where.isDefault);
    }
    const zubsim::SharedRack::CallCounts before = rack.shared->Counts();
    auto result = call(*rack.shared);
    if (!rack.reported.empty()) ForgetMended(rack, before);
    return result;
  } catch (const zubsim::RackError &e) {
    Report(rack, e.what(), e.stops());
  } catch (const std::exception &e) {
    Report(rack, e.what(), zubsim::RackError::Stops::EveryCall);
  }
  return {};
}

// A call through the port.
template <typename Call>
auto OnBackplane(ZUB_HANDLE port, Call call) {
  return OnRack([&](zubsim::SharedRack &rack) -> std::invoke_result_t<Call, zubsim::Backplane &> {
    if (!rack.HoldsPort(port)) return {};
    return rack.Run(call);
  });
}

}  // namespace

extern "C" {

ZUB_HANDLE ZUBSDK_CALL uart_Open(const char *connection) {
  return OnRack([&](zubsim::SharedRack &rack) { return rack.Open(connection); });
}

int32_t ZUBSDK_CALL uart_Close(ZUB_HANDLE port) {
  return OnRack([&](zubsim::SharedRack &rack) { return rack.Close(port); });
}

int32_t ZUBSDK_CALL uart_SendCmdExt(ZUB_HANDLE port, const char *command, uint32_t commandSize,
                                    char *reply, uint32_t replySize) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.uart_SendCmdExt(port, command, commandSize, reply, replySize);
  });
}

int32_t ZUBSDK_CALL zub_ChangeSlot(uint8_t slot) {
  // The selected slot is this process's alone.
  return OnRack([&](zubsim::SharedRack &rack) {
    return rack.RunLocal([&](zubsim::Backplane &b) { return b.zub_ChangeSlot(slot); });
  });
}

int32_t ZUBSDK_CALL zub_WriteAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                int32_t totalChannels, float value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_WriteAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_ReadAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                               int32_t totalChannels, float *value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_ReadAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_SetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, int32_t enable,
                                           int32_t timeout, int32_t mode) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_SetModuleWDTConfig(port, slot, enable, timeout, mode);
  });
}

int32_t ZUBSDK_CALL zub_GetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, uint32_t *enabled,
                                           uint32_t *timeout, uint32_t *state) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_GetModuleWDTConfig(port, slot, enabled, timeout, state);
  });
}

int32_t ZUBSDK_CALL zub_ResetModuleWDT(ZUB_HANDLE port, int32_t slot) {
  return OnBackplane(port, [&](zubsim::Backplane &b) { return b.zub_ResetModuleWDT(port, slot); });
}

int32_t ZUBSDK_CALL zub_RefreshModuleWDT(ZUB_HANDLE port, int32_t slot) {
  return OnBackplane(port,
                     [&](zubsim::Backplane &b) { return b.zub_RefreshModuleWDT(port, slot); });
}

int32_t ZUBSDK_CALL zub_ReadModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                 int32_t totalChannels, float *value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_ReadModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_WriteModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                  int32_t totalChannels, float value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_WriteModulePowerOnValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_ReadModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                              int32_t totalChannels, float *value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_ReadModuleSafeValueAO(port, slot, channel, totalChannels, value);
  });
}

int32_t ZUBSDK_CALL zub_WriteModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                               int32_t totalChannels, float value) {
  return OnBackplane(port, [&](zubsim::Backplane &b) {
    return b.zub_WriteModuleSafeValueAO(port, slot, channel, totalChannels, value);
  });
}

// Only the simulation has this: a program's --version looks it up by name
// (iolib::kSimulatedRackMarker) to tell the simulated rack from another library.
ZUBSDK_API const char *zubsim_SimulatedRack(void) { return "mz4_ao_poweron_safe simulated rack"; }

}  // extern "C"
