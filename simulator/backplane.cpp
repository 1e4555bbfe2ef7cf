/*
 * Simulates a rack of analog output modules in memory, with the module calls checking the port
 * handle and the slot before they touch a module. Channel calls go through ReachChannel to Reach,
 * which first trips a module whose countdown has run out, so even a read can change outputs and
 * move the revision on. PowerUp builds the next rack from kept, remembered and factory modules,
 * then swaps it in. Calls answer 1 or 0, while a missing clock or an invalid layout throws.
 */
#include "backplane.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zubsim {

namespace {

constexpr std::string_view kModuleNameCommand = "$00M";
constexpr std::string_view kReplyPrefix = "!00";
// Multiplied by the stored timeout to get the deadline: 25 gives 2500 ms.
constexpr auto kWatchdogTick = std::chrono::milliseconds(100);

bool IsOutputValue(float value) {
  return std::isfinite(value) && value >= kMinOutput && value <= kMaxOutput;
}

// Watchdog fields keep their defaults, off and not tripped; PowerUp sets the countdown start
// afterwards. The cast relies on IsValidRack having refused channel counts below 1.
ModuleState FactoryModule(const ModuleSpec& spec) {
  const ChannelState initial{spec.powerOnValue, spec.powerOnValue, spec.safeValue};
  return ModuleState{std::string(spec.model), spec.powerOnReadable,
                     std::vector<ChannelState>(static_cast<std::size_t>(spec.channels), initial)};
}

// Initial values are not compared, so a layout that changes only those leaves a module's stored
// values alone.
bool IsSameModule(const ModuleState& module, const ModuleSpec& spec) {
  return module.model == spec.model && module.powerOnReadable == spec.powerOnReadable &&
         module.channels.size() == static_cast<std::size_t>(spec.channels);
}

bool IsSameModule(const ModuleState& a, const ModuleState& b) {
  return a.model == b.model && a.powerOnReadable == b.powerOnReadable &&
         a.channels.size() == b.channels.size();
}

// A module with the same slot and identity is replaced, so it has one entry, now the newest. The
// predicate reads the module, so the erase must come before the move. One entry is added per call,
// so dropping one is enough to hold the limit.
void Remember(std::vector<RememberedModule>& remembered, std::int32_t slot, ModuleState module) {
  std::erase_if(remembered, [&](const RememberedModule& r) {
    return r.slot == slot && IsSameModule(r.module, module);
  });
  remembered.push_back({slot, std::move(module)});
  if (remembered.size() > kMaxRemembered) remembered.erase(remembered.begin());
}

}  // namespace

std::chrono::nanoseconds Elapsed(TimePoint from, TimePoint to) {
  const std::int64_t a = std::chrono::nanoseconds(from.time_since_epoch()).count();
  const std::int64_t b = std::chrono::nanoseconds(to.time_since_epoch()).count();
  std::int64_t difference = 0;
  // On overflow the builtin stores a wrapped result, which may have the wrong sign, so the order
  // of the two points picks the limit instead.
  if (__builtin_sub_overflow(b, a, &difference)) {
    difference =
        b > a ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return std::chrono::nanoseconds(difference);
}

Backplane::Backplane(Clock clock, std::span<const ModuleSpec> rack) : clock_(std::move(clock)) {
  // Checked before the reset, because powering up reads the clock.
  if (!clock_) throw std::invalid_argument("no clock");
  FactoryReset(rack);
}

// The layout is checked before anything is moved out of the current rack, so a refused one leaves
// the modules as they were.
void Backplane::PowerUp(std::span<const ModuleSpec> layout) {
  if (!IsValidRack(layout)) throw std::invalid_argument("invalid rack");
  RackState next;
  next.remembered = std::move(rack_.remembered);
  // A moved-from optional still holds a value, so this array tells the later loop which modules
  // went on to the next rack; without it their emptied shells would be remembered.
  std::array<bool, kLastSlot + 1> kept{};
  for (const ModuleSpec& spec : layout) {
    const auto slot = static_cast<std::size_t>(spec.slot);
    std::optional<ModuleState>& now = rack_.slots[slot];
    const auto back = std::find_if(next.remembered.begin(), next.remembered.end(),
                                   [&](const RememberedModule& r) {
                                     return r.slot == spec.slot && IsSameModule(r.module, spec);
                                   });
    // A fitting module still in the slot wins over a remembered one.
    if (now && IsSameModule(*now, spec)) {
      next.slots[slot] = std::move(now);
      kept[slot] = true;
    } else if (back != next.remembered.end()) {
      next.slots[slot] = std::move(back->module);
      // Taken off the list once moved, so a module is never both in the rack and remembered.
      next.remembered.erase(back);
    } else {
      next.slots[slot] = FactoryModule(spec);
    }
  }
  // Runs after returning modules have left the list, so the limit cannot push out one this layout
  // wants. With 32 remembered, swapping one of them in makes 31, and the module it replaces makes
  // 32 again.
  for (std::size_t slot = 0; slot < rack_.slots.size(); ++slot) {
    if (rack_.slots[slot] && !kept[slot]) {
      Remember(next.remembered, static_cast<std::int32_t>(slot), std::move(*rack_.slots[slot]));
    }
  }
  // Read once, so all countdowns start at the same moment.
  const TimePoint start = clock_();
  for (std::optional<ModuleState>& module : next.slots) {
    if (!module) continue;
    // The watchdog timeout is left alone: a kept module with one set starts counting down again at
    // once.
    for (ChannelState& c : module->channels) c.output = c.powerOn;
    module->tripped = false;
    module->countdownStart = start;
  }
  rack_ = std::move(next);
  ++revision_;
}

void Backplane::FactoryReset(std::span<const ModuleSpec> layout) {
  // PowerUp checks too, but by then the rack would already be wiped.
  if (!IsValidRack(layout)) throw std::invalid_argument("invalid rack");
  rack_ = RackState{};
  PowerUp(layout);
}

Handle Backplane::uart_Open(const char* connection) {
  // Only the local backplane, and only one port at a time.
  if (connection == nullptr || *connection != '\0' || openPort_ != nullptr) return nullptr;
  // Incremented first, so the first handle is 1 and not null.
  openPort_ = reinterpret_cast<Handle>(++lastToken_);
  return openPort_;
}

// The selected slot outlives the port: after a reopen, commands still go to it.
std::int32_t Backplane::uart_Close(Handle port) {
  if (port == nullptr || port != openPort_) return 0;
  openPort_ = nullptr;
  return 1;
}

// Needs no open port and does not look for a module; an empty slot fails later, in
// uart_SendCmdExt. A bad number also drops the earlier selection.
std::int32_t Backplane::zub_ChangeSlot(std::uint8_t slot) {
  const bool valid = slot >= kFirstSlot && slot <= kLastSlot;
  selectedSlot_ = valid ? slot : 0;
  return valid ? 1 : 0;
}

std::int32_t Backplane::uart_SendCmdExt(Handle port, const char* command, std::uint32_t commandSize,
                                        char* reply, std::uint32_t replySize) {
  if (command == nullptr || reply == nullptr || replySize == 0 || selectedSlot_ == 0) return 0;
  const ModuleState* module = Reach(port, selectedSlot_);
  if (module == nullptr) return 0;
  // The command may end at a zero or fill commandSize exactly: "$00M" matches with a size of 4 or
  // 5, and nothing past the size is read.
  const void* end = std::memchr(command, '\0', commandSize);
  const std::size_t length =
      end == nullptr ? commandSize
                     : static_cast<std::size_t>(static_cast<const char*>(end) - command);
  if (std::string_view(command, length) != kModuleNameCommand) return 0;

  // Byte by byte, so a reply that does not fit is cut at replySize.
  std::size_t written = 0;
  // For QB488 the full reply takes 9 bytes with its zero. A replySize of 5 leaves "!00QB" without
  // a zero, and the call still returns 1.
  auto put = [&](char c) {
    if (written < replySize) reply[written++] = c;
  };
  for (char c : kReplyPrefix) put(c);
  for (char c : module->model) put(c);
  put('\0');
  return 1;
}

// A trip applied here stands even when the caller then refuses its other arguments.
ModuleState* Backplane::Reach(Handle port, std::int32_t slot) {
  if (port == nullptr || port != openPort_ || slot < kFirstSlot || slot > kLastSlot) return nullptr;
  std::optional<ModuleState>& module = rack_.slots[static_cast<std::size_t>(slot)];
  if (!module) return nullptr;
  ApplyDueTrip(*module);
  return &*module;
}

ChannelState* Backplane::ReachChannel(Handle port, std::int32_t slot, std::int32_t channel,
                                      std::int32_t totalChannels) {
  ModuleState* module = Reach(port, slot);
  // Negative numbers are refused before the casts, which would turn them into huge sizes. On a
  // 4-channel module, total 4 with channel 3 passes; channel 4 or total 8 fails.
  if (module == nullptr || channel < 0 || totalChannels < 1 ||
      static_cast<std::size_t>(totalChannels) != module->channels.size() ||
      channel >= totalChannels) {
    return nullptr;
  }
  return &module->channels[static_cast<std::size_t>(channel)];
}

// Works without an open port, as it does not go through Reach.
void Backplane::ApplyDueTrips() {
  for (std::optional<ModuleState>& module : rack_.slots) {
    if (module) ApplyDueTrip(*module);
  }
}

void Backplane::ApplyDueTrip(ModuleState& module) {
  if (module.watchdogTimeout == 0 || module.tripped) return;
  // A start later than now (a clock shifted between processes, a hand-edited state) would put
  // the deadline out of reach: such a countdown is due now.
  const std::chrono::nanoseconds elapsed = Elapsed(module.countdownStart, clock_());
  // With a timeout of 25, 2.4 s returns here and exactly 2.5 s trips.
  if (elapsed >= elapsed.zero() && elapsed < module.watchdogTimeout * kWatchdogTick) return;
  module.tripped = true;
  // Copied once, at the trip: a safe value written later does not reach the outputs until another
  // trip.
  for (ChannelState& c : module.channels) c.output = c.safe;
  ++revision_;
}

void Backplane::Put(float& cell, float value) {
  // Compares bits because 0.0 and -0.0 are equal as floats, yet writing one over the other changes
  // what is stored.
  if (std::bit_cast<std::uint32_t>(cell) == std::bit_cast<std::uint32_t>(value)) return;
  cell = value;
  ++revision_;
}

// Also moves the start while the watchdog is off, where ApplyDueTrip ignores it.
void Backplane::Restart(ModuleState& module) {
  module.countdownStart = clock_();
  ++revision_;
}

std::int32_t Backplane::zub_WriteAO(Handle port, std::int32_t slot, std::int32_t channel,
                                    std::int32_t totalChannels, float value) {
  ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  // The null check comes first: it proves the slot holds a module, which the tripped test relies
  // on. A write does not restart the countdown.
  if (c == nullptr || !IsOutputValue(value) ||
      rack_.slots[static_cast<std::size_t>(slot)]->tripped) {
    return 0;
  }
  Put(c->output, value);
  return 1;
}

std::int32_t Backplane::zub_ReadAO(Handle port, std::int32_t slot, std::int32_t channel,
                                   std::int32_t totalChannels, float* value) {
  const ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  if (c == nullptr || value == nullptr) return 0;
  *value = c->output;
  return 1;
}

std::int32_t Backplane::zub_SetModuleWDTConfig(Handle port, std::int32_t slot, std::int32_t enable,
                                               std::int32_t timeout, std::int32_t mode) {
  ModuleState* module = Reach(port, slot);
  // Turning the watchdog off also takes enable 1, with timeout 0. Reach has already judged the old
  // timeout, so a longer one set too late does not prevent the trip.
  if (module == nullptr || enable != 1 || mode != 0 || timeout < 0 ||
      timeout > kMaxWatchdogTimeout) {
    return 0;
  }
  module->watchdogTimeout = timeout;
  Restart(*module);
  return 1;
}

std::int32_t Backplane::zub_GetModuleWDTConfig(Handle port, std::int32_t slot,
                                               std::uint32_t* enabled, std::uint32_t* timeout,
                                               std::uint32_t* state) {
  // Enabled and tripped are independent: a timeout set to 0 after a trip reads as 0 and 1.
  const ModuleState* module = Reach(port, slot);
  if (module == nullptr || enabled == nullptr || timeout == nullptr || state == nullptr) return 0;
  *enabled = module->watchdogTimeout != 0 ? 1 : 0;
  *timeout = static_cast<std::uint32_t>(module->watchdogTimeout);
  *state = module->tripped ? 1 : 0;
  return 1;
}

std::int32_t Backplane::zub_ResetModuleWDT(Handle port, std::int32_t slot) {
  ModuleState* module = Reach(port, slot);
  if (module == nullptr) return 0;
  // Outputs stay at their safe values until written again or powered up.
  module->tripped = false;
  Restart(*module);
  return 1;
}

std::int32_t Backplane::zub_RefreshModuleWDT(Handle port, std::int32_t slot) {
  ModuleState* module = Reach(port, slot);
  // A refresh at or after the deadline fails, since Reach trips the module first.
  if (module == nullptr || module->tripped) return 0;
  Restart(*module);
  return 1;
}

std::int32_t Backplane::zub_ReadModulePowerOnValueAO(Handle port, std::int32_t slot,
                                                     std::int32_t channel,
                                                     std::int32_t totalChannels, float* value) {
  const ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  if (c == nullptr || value == nullptr ||
      !rack_.slots[static_cast<std::size_t>(slot)]->powerOnReadable) {
    return 0;
  }
  *value = c->powerOn;
  return 1;
}

std::int32_t Backplane::zub_WriteModulePowerOnValueAO(Handle port, std::int32_t slot,
                                                      std::int32_t channel,
                                                      std::int32_t totalChannels, float value) {
  ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  if (c == nullptr || !IsOutputValue(value)) return 0;
  // Accepted while tripped as well; the output follows only at the next power-up.
  Put(c->powerOn, value);
  return 1;
}

std::int32_t Backplane::zub_ReadModuleSafeValueAO(Handle port, std::int32_t slot,
                                                  std::int32_t channel, std::int32_t totalChannels,
                                                  float* value) {
  const ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  if (c == nullptr || value == nullptr) return 0;
  *value = c->safe;
  return 1;
}

std::int32_t Backplane::zub_WriteModuleSafeValueAO(Handle port, std::int32_t slot,
                                                   std::int32_t channel, std::int32_t totalChannels,
                                                   float value) {
  // When the deadline has passed, the trip is applied here first, so outputs take the old safe
  // value and not the one being written.
  ChannelState* c = ReachChannel(port, slot, channel, totalChannels);
  if (c == nullptr || !IsOutputValue(value)) return 0;
  Put(c->safe, value);
  return 1;
}

}  // namespace zubsim
