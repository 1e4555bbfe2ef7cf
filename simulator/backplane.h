// The simulated rack behind libzubsdk, in plain C++ so tests can drive its clock.
//
// Rack: slots 1..7, modules as a layout gives them; kDefaultRack unless told (slot 1 QB488 8 ch,
// slot 3 QB484 4 ch, slot 5 QB482 4 ch; the others empty). Outputs range -10.0..+10.0 inclusive.
//
// Port: exclusive. uart_Open("") gives a fresh token while no port is open, null while one is
// open; any other connection text (or nullptr) gives null. Tokens are never dereferenced and never
// repeat. A null, closed or stale handle fails every call; uart_Close(open handle) closes it.
//
// Channels: 0..count-1 of a present module, called with its exact channel count as total.
// Writes take finite values in range only. Failed calls change nothing and leave read cells
// untouched. Every channel holds an output, a power-on and a safe value; at power-up (when the
// Backplane is constructed, and at PowerUp) each output starts at its power-on value. A module
// without the power-on read (QB482) refuses that read, but takes the power-on write.
//
// Memory: the rack's modules (RackState) can be taken out and put back, so that a store can keep
// them between processes. The port and the selected slot belong to the Backplane object itself.
//
// Watchdog, per module: SetModuleWDTConfig(port, slot, 1, timeout, 0) with a timeout of 0..2550
// tenths of a second stores it and restarts the countdown; 0 turns the watchdog off. Refresh
// restarts the countdown (does nothing when off, fails while tripped). When a countdown reaches
// its deadline the module trips: outputs take the safe values they have then, and WriteAO fails
// until ResetModuleWDT clears the trip and restarts the countdown. A countdown that starts later
// than the clock's now is due at once. Only Reset and a power-up
// clear a trip: setting the timeout (even to 0) leaves it as it is. Time is read lazily: a call
// that reaches a module first applies a trip that has come due, so no threads or timers are needed.
//
// Identification: zub_ChangeSlot(1..7) selects the slot uart_SendCmdExt talks to (other values
// select nothing). The one command understood is "$00M"; the reply is "!00" + model, zero-ended
// when it fits, else cut at replySize. Anything else fails and writes nothing, as does a zero
// replySize.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zubsim {

using TimePoint = std::chrono::steady_clock::time_point;
using Clock = std::function<TimePoint()>;
using Handle = void*;

struct ModuleSpec {
  std::int32_t slot;
  std::string_view model;
  std::int32_t channels;
  bool powerOnReadable;
  float powerOnValue;  // every channel's, until written
  float safeValue;     // likewise
};

inline constexpr std::int32_t kFirstSlot = 1;
inline constexpr std::int32_t kLastSlot = 7;
inline constexpr float kMinOutput = -10.0f;
inline constexpr float kMaxOutput = 10.0f;
inline constexpr std::int32_t kMaxWatchdogTimeout = 2550;  // tenths of a second

inline constexpr std::array<ModuleSpec, 3> kDefaultRack{{
    {1, "QB488", 8, true, 0.0f, 0.0f},
    {3, "QB484", 4, true, 0.0f, 0.0f},
    {5, "QB482", 4, false, 0.0f, 0.0f},
}};

// Each slot in range at most once, each module with at least one channel and its
// initial values in the output range.
constexpr bool IsValidRack(std::span<const ModuleSpec> rack) {
  std::array<bool, kLastSlot + 1> taken{};
  for (const ModuleSpec& m : rack) {
    if (m.slot < kFirstSlot || m.slot > kLastSlot || taken[static_cast<std::size_t>(m.slot)] ||
        m.channels < 1 || m.model.empty()) {
      return false;
    }
    for (float v : {m.powerOnValue, m.safeValue}) {
      if (!(v >= kMinOutput && v <= kMaxOutput)) return false;
    }
    taken[static_cast<std::size_t>(m.slot)] = true;
  }
  return true;
}
static_assert(IsValidRack(kDefaultRack));

struct ChannelState {
  float output = 0.0f;
  float powerOn = 0.0f;
  float safe = 0.0f;
  bool operator==(const ChannelState&) const = default;
};

struct ModuleState {
  std::string model;
  bool powerOnReadable = true;
  std::vector<ChannelState> channels;
  std::int32_t watchdogTimeout = 0;  // tenths of a second; 0 is off
  TimePoint countdownStart{};
  bool tripped = false;
  bool operator==(const ModuleState&) const = default;
};

// A module the layout no longer lists, kept with its memory for when it comes back to its slot.
struct RememberedModule {
  std::int32_t slot;
  ModuleState module;
  bool operator==(const RememberedModule&) const = default;
};
inline constexpr std::size_t kMaxRemembered = 32;  // the oldest goes first

// What a rack's modules hold: the memory a power cycle keeps and the state it does not.
struct RackState {
  std::array<std::optional<ModuleState>, kLastSlot + 1> slots;  // indexed by slot number
  std::vector<RememberedModule> remembered;                     // out of the rack, the latest last
  bool operator==(const RackState&) const = default;
};

// Saturated, so that any two points of a hand-edited state give a duration.
std::chrono::nanoseconds Elapsed(TimePoint from, TimePoint to);

class Backplane {
 public:
  // Powers the rack up; throws std::invalid_argument for a rack that fails IsValidRack.
  explicit Backplane(Clock clock, std::span<const ModuleSpec> rack = kDefaultRack);

  const RackState& State() const { return rack_; }
  // Moves on with every change to State(), so that a store can tell a call that changed nothing
  // without comparing the modules. A call may move it on and leave the modules as they were
  // (a countdown restarted on a clock that has not moved), never the other way round.
  std::uint64_t Revision() const { return revision_; }
  // Takes modules as a store kept them, without a power-up; the port stays as it is.
  void Restore(RackState rack) {
    rack_ = std::move(rack);
    ++revision_;
  }
  // Outputs take their power-on values, trips clear and countdowns restart. A module that the
  // layout puts in the same slot with the same model, channel count and power-on read keeps its
  // memory, or gets it back when it was remembered; any other gets the layout's initial values,
  // and slots the layout leaves out empty. A module that leaves the rack is remembered.
  // Throws std::invalid_argument for a layout that fails IsValidRack.
  void PowerUp(std::span<const ModuleSpec> layout);
  // Every module as it left the factory (the layout's initial values), then powered up; the
  // remembered ones are forgotten.
  void FactoryReset(std::span<const ModuleSpec> layout);
  // Trips every module whose countdown has run out, as the next call to it would.
  void ApplyDueTrips();

  // The handle of the port while it is open, else null.
  Handle OpenPort() const { return openPort_; }

  Handle uart_Open(const char* connection);
  std::int32_t uart_Close(Handle port);
  std::int32_t uart_SendCmdExt(Handle port, const char* command, std::uint32_t commandSize,
                               char* reply, std::uint32_t replySize);
  std::int32_t zub_ChangeSlot(std::uint8_t slot);

  std::int32_t zub_WriteAO(Handle port, std::int32_t slot, std::int32_t channel,
                           std::int32_t totalChannels, float value);
  std::int32_t zub_ReadAO(Handle port, std::int32_t slot, std::int32_t channel,
                          std::int32_t totalChannels, float* value);

  std::int32_t zub_SetModuleWDTConfig(Handle port, std::int32_t slot, std::int32_t enable,
                                      std::int32_t timeout, std::int32_t mode);
  std::int32_t zub_GetModuleWDTConfig(Handle port, std::int32_t slot, std::uint32_t* enabled,
                                      std::uint32_t* timeout, std::uint32_t* state);
  std::int32_t zub_ResetModuleWDT(Handle port, std::int32_t slot);
  std::int32_t zub_RefreshModuleWDT(Handle port, std::int32_t slot);

  std::int32_t zub_ReadModulePowerOnValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                            std::int32_t totalChannels, float* value);
  std::int32_t zub_WriteModulePowerOnValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                             std::int32_t totalChannels, float value);
  std::int32_t zub_ReadModuleSafeValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                         std::int32_t totalChannels, float* value);
  std::int32_t zub_WriteModuleSafeValueAO(Handle port, std::int32_t slot, std::int32_t channel,
                                          std::int32_t totalChannels, float value);

 private:
  // The module in the slot, reached through the open port, with any due trip applied.
  ModuleState* Reach(Handle port, std::int32_t slot);
  // Also checks the channel address against the module.
  ChannelState* ReachChannel(Handle port, std::int32_t slot, std::int32_t channel,
                             std::int32_t totalChannels);
  void ApplyDueTrip(ModuleState& module);
  // Writes a cell, counting a change only when its bits change.
  void Put(float& cell, float value);
  // Restarts a module's countdown.
  void Restart(ModuleState& module);

  Clock clock_;
  RackState rack_;
  std::uint64_t revision_ = 0;
  std::uintptr_t lastToken_ = 0;
  Handle openPort_ = nullptr;
  std::uint8_t selectedSlot_ = 0;  // 0: none
};

}  // namespace zubsim
