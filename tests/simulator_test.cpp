// The simulated rack, on a driven clock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backplane.h"

namespace {

// Checks the simulated rack by calling Backplane's port, channel and watchdog functions directly
// and comparing return codes, cells and whole states. A call returns 1 when it is taken and 0 when
// it is refused, and many refusals are also checked to leave buffers and stored values as they
// were. The rack reads time through a callback; RackTest points it at its own now_, so time there
// passes when a test calls Advance. WatchdogTest builds on that with shorthands that default to
// slot 3. Tests that need other modules construct a Backplane with a rack of their own.
class Api : public zubsim::Backplane {
 public:
  // The clock stands still at the epoch, so no time passes between calls.
  Api() : Backplane([] { return zubsim::TimePoint{}; }) {}
};

}  // namespace

#include "port_cases.h"

namespace {

using std::chrono::milliseconds;
using zubsim::Backplane;
using zubsim::Handle;
using zubsim::ModuleSpec;

constexpr float kInf = std::numeric_limits<float>::infinity();

// A rack on a clock the test moves, with the port open.
class RackTest : public ::testing::Test {
 protected:
  // Moves the clock and calls nothing on the rack, so a passed deadline is noticed at the rack's
  // next call.
  void Advance(milliseconds step) { now_ += step; }

  // Members are initialised in the order declared: the clock lambda reads now_, and port_ is
  // opened on rack_. Changing the order would use a member before it exists.
  zubsim::TimePoint now_{};
  Backplane rack_{[this] { return now_; }};
  Handle port_ = rack_.uart_Open("");
};

// ---- channel stores ----

enum Store { kOutput, kPowerOn, kSafe };
constexpr Store kStores[] = {kOutput, kPowerOn, kSafe};
using Write = std::int32_t (Backplane::*)(Handle, std::int32_t, std::int32_t, std::int32_t, float);
using Read = std::int32_t (Backplane::*)(Handle, std::int32_t, std::int32_t, std::int32_t, float*);
// Indexed by Store, so the enum, this table and kReads must keep the same order; two entries
// swapped in one table would pair a write with another store's read.
constexpr Write kWrites[] = {&Backplane::zub_WriteAO, &Backplane::zub_WriteModulePowerOnValueAO,
                             &Backplane::zub_WriteModuleSafeValueAO};
constexpr Read kReads[] = {&Backplane::zub_ReadAO, &Backplane::zub_ReadModulePowerOnValueAO,
                           &Backplane::zub_ReadModuleSafeValueAO};

// Through a copy of the member pointer: g++ 12's bounds sanitizer misreads an indexed one.
std::int32_t WriteTo(Backplane& rack, Store store, Handle port, std::int32_t slot,
                     std::int32_t channel, std::int32_t total, float value) {
  const Write write = kWrites[store];
  return (rack.*write)(port, slot, channel, total, value);
}
std::int32_t ReadFrom(Backplane& rack, Store store, Handle port, std::int32_t slot,
                      std::int32_t channel, std::int32_t total, float* value) {
  const Read read = kReads[store];
  return (rack.*read)(port, slot, channel, total, value);
}

// A slot without a module gives false too, so a false result alone does not tell an empty slot
// from a module that refuses the read.
bool PowerOnReadable(std::int32_t slot) {
  for (const ModuleSpec& m : zubsim::kDefaultRack) {
    if (m.slot == slot) return m.powerOnReadable;
  }
  return false;
}

// Every readable cell of the default rack, keyed by (store, slot, channel).
using Snapshot = std::map<std::tuple<Store, std::int32_t, std::int32_t>, float>;
// Power-on cells that cannot be read back are left out, so a write to one of them does not show in
// a snapshot. The -99 is outside the accepted range of -10 to 10, so a read that reports 1 without
// storing a value stands out.
Snapshot Take(Backplane& rack, Handle port) {
  Snapshot cells;
  for (const ModuleSpec& m : zubsim::kDefaultRack) {
    for (std::int32_t ch = 0; ch < m.channels; ++ch) {
      for (Store store : kStores) {
        if (store == kPowerOn && !m.powerOnReadable) continue;
        float value = -99.0f;
        EXPECT_EQ(ReadFrom(rack, store, port, m.slot, ch, m.channels, &value), 1);
        cells[{store, m.slot, ch}] = value;
      }
    }
  }
  return cells;
}

// The two verdicts are kept apart because the read test shares the table and ignores value: the
// "NaN" row is refused as a write, yet its address, slot 3 channel 1 of 4, is good for a read.
struct AddressCase {
  const char* name;
  std::int32_t slot, channel, total;
  float value;
  bool addressOk, valueOk;
};
// The total must equal the module's channel count exactly, so 8 and 2 are both refused on the
// four-channel slot 3. Both ends of the value range belong to it; std::nextafter gives the closest
// float beyond an end, so a limit off by one step would show.
const AddressCase kAddressCases[] = {
    {"slot 1 last channel", 1, 7, 8, 1.25f, true, true},
    {"slot 3 first channel", 3, 0, 4, -2.5f, true, true},
    {"slot 5 last channel", 5, 3, 4, 4.0f, true, true},
    {"exactly +10", 3, 1, 4, 10.0f, true, true},
    {"exactly -10", 3, 2, 4, -10.0f, true, true},
    {"empty slot 2", 2, 0, 4, 1.0f, false, true},
    {"empty slot 7", 7, 0, 8, 1.0f, false, true},
    {"slot 0", 0, 0, 4, 1.0f, false, true},
    {"slot 8", 8, 0, 4, 1.0f, false, true},
    {"slot -1", -1, 0, 4, 1.0f, false, true},
    {"total above the module's", 3, 0, 8, 1.0f, false, true},
    {"total below the module's", 3, 0, 2, 1.0f, false, true},
    {"total 0", 3, 0, 0, 1.0f, false, true},
    {"channel -1", 3, -1, 4, 1.0f, false, true},
    {"channel == count", 3, 4, 4, 1.0f, false, true},
    {"channel == count on slot 1", 1, 8, 8, 1.0f, false, true},
    {"just above +10", 3, 1, 4, std::nextafter(10.0f, kInf), true, false},
    {"just below -10", 3, 1, 4, std::nextafter(-10.0f, -kInf), true, false},
    {"NaN", 3, 1, 4, std::numeric_limits<float>::quiet_NaN(), true, false},
    {"+inf", 3, 1, 4, kInf, true, false},
    {"-inf", 3, 1, 4, -kInf, true, false},
};

// A write changes exactly its own cell of its own store, or nothing at all.
TEST_F(RackTest, WritesTakeOnlyValidAddressesAndValuesAndTouchOneCell) {
  for (const AddressCase& c : kAddressCases) {
    for (Store store : kStores) {
      SCOPED_TRACE(std::string(c.name) + ", store " + std::to_string(store));
      // The rack lives through the whole loop and keeps accepted writes, such as 1.25 in slot 1
      // channel 7, so the starting point is taken anew for each case. Comparing maps with == works
      // because a NaN is refused and so never stored.
      const Snapshot before = Take(rack_, port_);
      const bool ok = c.addressOk && c.valueOk;
      EXPECT_EQ(WriteTo(rack_, store, port_, c.slot, c.channel, c.total, c.value), ok ? 1 : 0);
      Snapshot expected = before;
      // Slot 5 accepts a power-on write but does not let it be read. Adding the key here would
      // make the maps differ, since Take leaves such cells out.
      if (ok && (store != kPowerOn || PowerOnReadable(c.slot))) {
        expected[{store, c.slot, c.channel}] = c.value;
      }
      EXPECT_EQ(Take(rack_, port_), expected);
    }
  }
}

TEST_F(RackTest, ReadsTakeOnlyValidAddressesAndLeaveTheCellOtherwise) {
  for (const AddressCase& c : kAddressCases) {
    for (Store store : kStores) {
      SCOPED_TRACE(std::string(c.name) + ", store " + std::to_string(store));
      const bool ok = c.addressOk && (store != kPowerOn || PowerOnReadable(c.slot));
      float value = -99.0f;
      EXPECT_EQ(ReadFrom(rack_, store, port_, c.slot, c.channel, c.total, &value), ok ? 1 : 0);
      // Nothing is written in this test, so a good read finds the initial 0.0, while a refused one
      // must leave the caller's -99 alone.
      EXPECT_EQ(value, ok ? 0.0f : -99.0f);
      // A null destination is refused even where the address is good.
      EXPECT_EQ(ReadFrom(rack_, store, port_, c.slot, c.channel, c.total, nullptr), 0);
    }
  }
}

TEST_F(RackTest, ModuleWithoutPowerOnReadStillTakesThePowerOnWrite) {
  for (std::int32_t ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(rack_.zub_WriteModulePowerOnValueAO(port_, 5, ch, 4, 6.5f), 1);
    // The write above is accepted although the value cannot be read back, so a 0 from the read
    // says nothing about whether the write was stored.
    float value = -99.0f;
    EXPECT_EQ(rack_.zub_ReadModulePowerOnValueAO(port_, 5, ch, 4, &value), 0);
    EXPECT_EQ(value, -99.0f);
  }
}

TEST(PowerUp, OutputsStartAtTheirPowerOnValues) {
  // The last two numbers are the power-on and the safe value. They differ within and between the
  // modules, so an output seeded from the wrong one shows: slot 2 must start at 2.5, not at -1.0.
  constexpr std::array<ModuleSpec, 2> kRack{{
      {2, "QB484", 4, true, 2.5f, -1.0f},
      {6, "QB482", 2, false, -4.0f, 3.0f},
  }};
  Backplane rack([] { return zubsim::TimePoint{}; }, kRack);
  Handle port = rack.uart_Open("");
  float value = 0.0f;
  for (std::int32_t ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(rack.zub_ReadAO(port, 2, ch, 4, &value), 1);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(rack.zub_ReadModulePowerOnValueAO(port, 2, ch, 4, &value), 1);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(rack.zub_ReadModuleSafeValueAO(port, 2, ch, 4, &value), 1);
    EXPECT_EQ(value, -1.0f);
  }
  // Slot 6 does not let its power-on value be read, so the output is where -4.0 can be seen.
  EXPECT_EQ(rack.zub_ReadAO(port, 6, 1, 2, &value), 1);
  EXPECT_EQ(value, -4.0f);
  EXPECT_EQ(rack.zub_ReadAO(port, 3, 0, 4, &value), 0) << "the default rack is not in use";
}

TEST(PowerUp, RefusesAnInvalidRack) {
  const auto clock = [] { return zubsim::TimePoint{}; };
  // Each row has one fault, and it takes the second module to see it: a slot used twice, a slot
  // above 7, no channels, a safe value above 10. A check that stopped after the first module would
  // let all four through.
  const std::array<std::array<ModuleSpec, 2>, 4> bad{{
      {{{3, "A", 4, true, 0.0f, 0.0f}, {3, "B", 4, true, 0.0f, 0.0f}}},
      {{{1, "A", 4, true, 0.0f, 0.0f}, {8, "B", 4, true, 0.0f, 0.0f}}},
      {{{1, "A", 4, true, 0.0f, 0.0f}, {2, "B", 0, true, 0.0f, 0.0f}}},
      {{{1, "A", 4, true, 0.0f, 0.0f}, {2, "B", 4, true, 0.0f, 10.5f}}},
  }};
  for (const auto& rack : bad) EXPECT_THROW(Backplane(clock, rack), std::invalid_argument);
}

// Modules that leave the rack are remembered up to kMaxRemembered, and the one that leaves
// when that many are remembered already pushes out the oldest, not itself.
TEST(PowerUp, RemembersTheLatestModulesToLeaveAndForgetsTheOldest) {
  // One more module leaves than can be remembered. If the limit were 3, M0 to M3 would leave in
  // turn, M4 would stay in the rack, and M1, M2 and M3 would be remembered.
  const std::size_t leaving = zubsim::kMaxRemembered + 1;
  std::vector<std::string> models;
  for (std::size_t k = 0; k <= leaving; ++k) models.push_back("M" + std::to_string(k));
  auto alone = [&](std::size_t k) {
    return std::array<ModuleSpec, 1>{{{1, models[k], 4, true, 0.0f, 0.0f}}};
  };
  Backplane rack([] { return zubsim::TimePoint{}; }, alone(0));
  for (std::size_t k = 1; k <= leaving; ++k) rack.PowerUp(alone(k));  // M(k-1) leaves
  const std::vector<zubsim::RememberedModule>& remembered = rack.State().remembered;
  ASSERT_EQ(remembered.size(), zubsim::kMaxRemembered);
  for (std::size_t i = 0; i < remembered.size(); ++i) {
    // Index i holds model i + 1 because M0 was pushed out. Had the newest been dropped instead,
    // the list would begin with M0.
    EXPECT_EQ(remembered[i].module.model, models[i + 1]) << "the oldest first, M0 forgotten";
  }
}

// A store writes the modules when their revision moved: no call may change them without
// moving it (a lost write), and no call that changes nothing may move it (a needless write).
TEST_F(RackTest, EveryChangeOfTheModulesMovesTheirRevisionAndNoReadDoes) {
  float value = 0;
  std::uint32_t a = 0, b = 0, c = 0;
  char reply[20];
  // The rows run in order on one rack and build on each other: the repeated write needs the first
  // one, the tripping read needs the watchdog set before it, and the reset needs that trip.
  const struct {
    const char* name;
    std::function<void(Backplane&, Handle)> call;
    bool changesNothing;
  } calls[] = {
      {"write", [](Backplane& r, Handle p) { r.zub_WriteAO(p, 3, 1, 4, 2.5f); }, false},
      {"the same write again", [](Backplane& r, Handle p) { r.zub_WriteAO(p, 3, 1, 4, 2.5f); },
       true},
      {"power-on write",
       [](Backplane& r, Handle p) { r.zub_WriteModulePowerOnValueAO(p, 3, 1, 4, 1.5f); }, false},
      {"safe write",
       [](Backplane& r, Handle p) { r.zub_WriteModuleSafeValueAO(p, 3, 1, 4, -1.0f); }, false},
      {"watchdog set", [](Backplane& r, Handle p) { r.zub_SetModuleWDTConfig(p, 3, 1, 10, 0); },
       false},
      {"refresh", [](Backplane& r, Handle p) { r.zub_RefreshModuleWDT(p, 3); }, false},
      {"a read after the deadline, which trips",
       [&](Backplane& r, Handle p) {
         // The timeout of 10 stands for 1000 ms, so the read below is what trips the watchdog. No
         // other row moves the clock, so the plain reads further down cannot hide a trip of their
         // own.
         Advance(milliseconds(1000));
         r.zub_ReadAO(p, 3, 1, 4, &value);
       },
       false},
      {"reset", [](Backplane& r, Handle p) { r.zub_ResetModuleWDT(p, 3); }, false},
      {"power-up", [](Backplane& r, Handle) { r.PowerUp(zubsim::kDefaultRack); }, false},
      {"read", [&](Backplane& r, Handle p) { r.zub_ReadAO(p, 3, 1, 4, &value); }, true},
      {"power-on read",
       [&](Backplane& r, Handle p) { r.zub_ReadModulePowerOnValueAO(p, 3, 1, 4, &value); }, true},
      {"safe read",
       [&](Backplane& r, Handle p) { r.zub_ReadModuleSafeValueAO(p, 3, 1, 4, &value); }, true},
      {"watchdog read", [&](Backplane& r, Handle p) { r.zub_GetModuleWDTConfig(p, 3, &a, &b, &c); },
       true},
      {"module name",
       [&](Backplane& r, Handle p) {
         // The command asks for the name of the selected slot. Selecting one must leave both the
         // compared state and the revision alone.
         r.zub_ChangeSlot(3);
         r.uart_SendCmdExt(p, "$00M", 4, reply, sizeof reply);
       },
       true},
      {"refused write", [](Backplane& r, Handle p) { r.zub_WriteAO(p, 3, 9, 4, 1.0f); }, true},
  };
  // A timeout of 0 means off, so it is the "watchdog set" row that starts a countdown.
  ASSERT_EQ(rack_.zub_SetModuleWDTConfig(port_, 3, 1, 0, 0), 1);
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    const zubsim::RackState before = rack_.State();
    const std::uint64_t revision = rack_.Revision();
    call.call(rack_, port_);
    // A row marked as changing nothing is held to an equal state and an equal revision. The others
    // must move the revision only if the state really differs: the refresh comes at the same
    // instant as the watchdog set, so it may leave the state equal, and then neither rule applies.
    if (call.changesNothing) {
      EXPECT_EQ(rack_.State(), before);
      EXPECT_EQ(rack_.Revision(), revision);
    } else if (rack_.State() != before) {
      EXPECT_NE(rack_.Revision(), revision) << "the modules changed unseen";
    }
  }
}

// -0.0 equals 0.0 as a number, yet is another value: a write of one over the other is stored,
// and so moves the revision. Each cell starts at 0.0.
TEST_F(RackTest, NegativeZeroOverZeroIsStored) {
  using CellWrite = decltype(&Backplane::zub_WriteAO);
  using CellRead = decltype(&Backplane::zub_ReadAO);
  const struct {
    const char* name;
    CellWrite write;
    CellRead read;
  } cells[] = {
      {"output", &Backplane::zub_WriteAO, &Backplane::zub_ReadAO},
      {"power-on", &Backplane::zub_WriteModulePowerOnValueAO,
       &Backplane::zub_ReadModulePowerOnValueAO},
      {"safe", &Backplane::zub_WriteModuleSafeValueAO, &Backplane::zub_ReadModuleSafeValueAO},
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.name);
    // The order matters: the cell starts at 0.0, so -0.0 and then 0.0 both flip the sign. The
    // other way round, the first write would change nothing.
    for (const float value : {-0.0f, 0.0f}) {
      const std::uint64_t revision = rack_.Revision();
      ASSERT_EQ((rack_.*cell.write)(port_, 3, 1, 4, value), 1);
      EXPECT_NE(rack_.Revision(), revision);
      float back = 99.0f;
      ASSERT_EQ((rack_.*cell.read)(port_, 3, 1, 4, &back), 1);
      // Comparing the floats themselves would pass for either zero, so the sign bits are compared.
      EXPECT_EQ(std::signbit(back), std::signbit(value)) << back;
    }
  }
}

// ---- every port call refuses a handle that is not the open one ----

TEST_F(RackTest, EveryCallRefusesNullStaleAndForgedHandlesAndChangesNothing) {
  // Closing and opening again makes the first handle stale. The new handle must differ from it, or
  // the calls through the stale one would be accepted.
  const Handle stale = port_;
  ASSERT_EQ(rack_.uart_Close(port_), 1);
  port_ = rack_.uart_Open("");
  int somewhere = 0;
  // With slot 3 selected the name command would succeed on the open port, so its refusal below can
  // come from the handle alone.
  ASSERT_EQ(rack_.zub_ChangeSlot(3), 1);

  float cell = -99.0f;
  std::uint32_t words[3] = {7, 7, 7};
  char reply[20] = "untouched";
  using Call = std::int32_t (*)(Backplane&, Handle, float&, std::uint32_t*, char*);
  // The lambdas capture nothing, so that they convert to plain function pointers; what they write
  // to comes in as parameters. Slots, channels and values are all valid, leaving the handle as the
  // reason for a 0.
  const Call calls[] = {
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) { return r.uart_Close(h); },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char* out) {
        return r.uart_SendCmdExt(h, "$00M", 5, out, 20);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_WriteAO(h, 3, 1, 4, 5.0f);
      },
      [](Backplane& r, Handle h, float& v, std::uint32_t*, char*) {
        return r.zub_ReadAO(h, 3, 1, 4, &v);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_SetModuleWDTConfig(h, 3, 1, 10, 0);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t* w, char*) {
        return r.zub_GetModuleWDTConfig(h, 3, &w[0], &w[1], &w[2]);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_ResetModuleWDT(h, 3);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_RefreshModuleWDT(h, 3);
      },
      [](Backplane& r, Handle h, float& v, std::uint32_t*, char*) {
        return r.zub_ReadModulePowerOnValueAO(h, 3, 1, 4, &v);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_WriteModulePowerOnValueAO(h, 3, 1, 4, 5.0f);
      },
      [](Backplane& r, Handle h, float& v, std::uint32_t*, char*) {
        return r.zub_ReadModuleSafeValueAO(h, 3, 1, 4, &v);
      },
      [](Backplane& r, Handle h, float&, std::uint32_t*, char*) {
        return r.zub_WriteModuleSafeValueAO(h, 3, 1, 4, 5.0f);
      },
  };
  const Snapshot before = Take(rack_, port_);
  for (Handle bad : {Handle{nullptr}, stale, Handle{&somewhere}}) {
    // The close is among the calls, so a bad handle that closed the open port would also break the
    // checks after the loop.
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      EXPECT_EQ(calls[i](rack_, bad, cell, words, reply), 0) << "call " << i;
    }
  }
  EXPECT_EQ(cell, -99.0f);
  // Three cells of 7 still add up to 21 if none was written.
  EXPECT_EQ(words[0] + words[1] + words[2], 21u);
  EXPECT_EQ(std::string_view(reply), "untouched");
  EXPECT_EQ(Take(rack_, port_), before);
  std::uint32_t enabled = 9, timeout = 9, state = 9;
  EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, 3, &enabled, &timeout, &state), 1);
  // The snapshot holds no watchdog settings, so this read is what shows that none of the bad
  // handles switched the watchdog on.
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(rack_.uart_Close(port_), 1) << "the open port survived the bad closes";
}

// ---- identification ----

// A reply buffer that shows every byte written, and none beyond.
struct ReplyBuffer {
  std::array<char, 20> bytes;
  ReplyBuffer() { bytes.fill('#'); }
  std::string_view Text(std::size_t n) const { return {bytes.data(), n}; }
  // Pass the number of bytes the call may write: a name reply is eight characters and a zero, so a
  // check from 9 covers the rest of the buffer.
  bool UntouchedFrom(std::size_t n) const {
    for (std::size_t i = n; i < bytes.size(); ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

TEST(Identification, ChangeSlotTakesOneToSevenWithoutAPort) {
  Backplane rack([] { return zubsim::TimePoint{}; });
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int slot = 0; slot <= 255; ++slot) {
    EXPECT_EQ(rack.zub_ChangeSlot(static_cast<std::uint8_t>(slot)), slot >= 1 && slot <= 7 ? 1 : 0)
        << slot;
  }
}

TEST_F(RackTest, ModuleNameReplyPerSlot) {
  const std::pair<std::uint8_t, std::string_view> modules[] = {
      {1, "!00QB488"}, {3, "!00QB484"}, {5, "!00QB482"}};
  for (const auto& [slot, answer] : modules) {
    ReplyBuffer reply;
    ASSERT_EQ(rack_.zub_ChangeSlot(slot), 1);
    EXPECT_EQ(rack_.uart_SendCmdExt(port_, "$00M", 5, reply.bytes.data(), 20), 1);
    // The reply ends in a zero that counts as written: "!00QB488" is 8 characters, so 9 bytes are
    // compared and the tenth must still be '#'.
    EXPECT_EQ(reply.Text(answer.size() + 1), std::string(answer) + '\0');
    EXPECT_TRUE(reply.UntouchedFrom(answer.size() + 1));
  }
}

TEST_F(RackTest, CommandEndsAtItsFirstZeroOrAtCommandSize) {
  const char command[] = "$00M\0junk";  // and no terminator counted in a size of 4
  ASSERT_EQ(rack_.zub_ChangeSlot(3), 1);
  // The array holds 10 bytes: with that size the command ends at its inner zero, and with 4 it
  // ends at the size. A size of 3 leaves "$00", which is not understood, and a trailing carriage
  // return is not stripped.
  const struct {
    const char* text;
    std::uint32_t size;
    bool understood;
  } cases[] = {
      {command, 4, true},   {command, sizeof command, true},
      {command, 3, false},  {"$00N", 5, false},
      {"$00M\r", 6, false}, {"$01M", 5, false},
      {"", 1, false},       {command, 0, false},
  };
  for (const auto& c : cases) {
    ReplyBuffer reply;
    EXPECT_EQ(rack_.uart_SendCmdExt(port_, c.text, c.size, reply.bytes.data(), 20),
              c.understood ? 1 : 0)
        << c.text << " / " << c.size;
    EXPECT_TRUE(reply.UntouchedFrom(c.understood ? 9 : 0));
  }
}

TEST_F(RackTest, ReplyIsCutAtReplySize) {
  ASSERT_EQ(rack_.zub_ChangeSlot(3), 1);
  // A short buffer is no failure: the call still returns 1. At 8 the whole name fits but its zero
  // does not, so the caller gets unterminated text; 9 is the first size that holds both.
  for (std::uint32_t size : {1u, 3u, 8u, 9u}) {
    ReplyBuffer reply;
    EXPECT_EQ(rack_.uart_SendCmdExt(port_, "$00M", 5, reply.bytes.data(), size), 1) << size;
    // The explicit length of 9 keeps the literal's own zero in the string, so it is compared as
    // well.
    EXPECT_EQ(reply.Text(size), std::string("!00QB484", 9).substr(0, size)) << size;
    EXPECT_TRUE(reply.UntouchedFrom(size)) << size;
  }
}

TEST_F(RackTest, ReplyRefusedWithoutAModuleOrBuffers) {
  struct Case {
    const char* name;
    int selectFirst;  // slot given to zub_ChangeSlot, -1 for none
    int selectThen;   // -1 for none
    bool nullCommand, nullReply;
    std::uint32_t replySize;
  };
  const Case cases[] = {
      {"nothing selected yet", -1, -1, false, false, 20},
      {"empty slot", 2, -1, false, false, 20},
      {"selection cleared by 0", 3, 0, false, false, 20},
      {"selection cleared by 8", 3, 8, false, false, 20},
      {"null command", 3, -1, true, false, 20},
      {"null reply", 3, -1, false, true, 20},
      {"reply size 0", 3, -1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rack for each case, so that a slot selected by one case cannot answer for the next.
    Backplane rack([] { return zubsim::TimePoint{}; });
    Handle port = rack.uart_Open("");
    for (int slot : {c.selectFirst, c.selectThen}) {
      // Slots 0 and 8 are refused by zub_ChangeSlot, yet they also clear the earlier selection, so
      // the name command fails afterwards even though slot 3 was selected first. The -1 must be
      // skipped, as the cast would turn it into 255.
      if (slot >= 0) rack.zub_ChangeSlot(static_cast<std::uint8_t>(slot));
    }
    ReplyBuffer reply;
    EXPECT_EQ(rack.uart_SendCmdExt(port, c.nullCommand ? nullptr : "$00M", 5,
                                   c.nullReply ? nullptr : reply.bytes.data(), c.replySize),
              0);
    EXPECT_TRUE(reply.UntouchedFrom(0));
  }
}

// ---- watchdog ----

class WatchdogTest : public RackTest {
 protected:
  // enabled, timeout, state
  using Config = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
  static constexpr std::uint32_t kRunning = 0;
  static constexpr std::uint32_t kTripped = 1;

  Config Get(std::int32_t slot = 3) {
    // 9 is neither a flag nor a state used here, so a cell the rack failed to fill would not pass
    // for a real answer.
    std::uint32_t enabled = 9, timeout = 9, state = 9;
    EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, slot, &enabled, &timeout, &state), 1);
    return {enabled, timeout, state};
  }
  // The watchdog word of slot 3, not to be confused with rack_.State(), which returns the state of
  // all modules.
  std::uint32_t State() { return std::get<2>(Get()); }
  // Enable is fixed at 1 because 0 is refused. Switching off goes through a timeout of 0, which
  // then reads back as enabled 0.
  std::int32_t Set(std::int32_t timeout, std::int32_t slot = 3) {
    return rack_.zub_SetModuleWDTConfig(port_, slot, 1, timeout, 0);
  }
  float Output(std::int32_t channel, std::int32_t slot = 3, std::int32_t total = 4) {
    float value = -99.0f;
    EXPECT_EQ(rack_.zub_ReadAO(port_, slot, channel, total, &value), 1);
    return value;
  }
};

TEST_F(WatchdogTest, TripsWithoutRefreshAndSendsOutputsToSafeValues) {
  for (std::int32_t ch = 0; ch < 4; ++ch) {
    // Channel 2, for one, gets safe value 3 and output -3, so a trip that mixes up channels or
    // leaves an output alone shows.
    ASSERT_EQ(rack_.zub_WriteModuleSafeValueAO(port_, 3, ch, 4, static_cast<float>(ch + 1)), 1);
    ASSERT_EQ(rack_.zub_WriteAO(port_, 3, ch, 4, -static_cast<float>(ch + 1)), 1);
  }
  // Slot 1 has no watchdog set; its 7.0 must survive the trip of slot 3.
  ASSERT_EQ(rack_.zub_WriteAO(port_, 1, 0, 8, 7.0f), 1);
  ASSERT_EQ(Set(10), 1);
  EXPECT_EQ(Get(), Config(1, 10, kRunning));

  Advance(milliseconds(999));
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 0, 4, -1.0f), 1) << "writes do not hold it off";
  EXPECT_EQ(Get(), Config(1, 10, kRunning));
  Advance(milliseconds(1));
  // The first call after the deadline, a read, already sees the trip.
  for (std::int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(Output(ch), static_cast<float>(ch + 1));
  EXPECT_EQ(Get(), Config(1, 10, kTripped));
  // A tripped module refuses writes, and the output keeps the safe value.
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 0, 4, -5.0f), 0);
  EXPECT_EQ(Output(0), 1.0f);

  EXPECT_EQ(Get(1), Config(0, 0, kRunning)) << "other modules keep their own watchdog";
  EXPECT_EQ(Output(0, 1, 8), 7.0f);
  EXPECT_EQ(rack_.zub_WriteAO(port_, 1, 0, 8, 8.0f), 1);
}

TEST_F(WatchdogTest, RefreshAndNewConfigRestartTheCountdown) {
  ASSERT_EQ(Set(10), 1);
  // Five steps of 900 ms make 4500 ms, far beyond the timeout, but each refresh comes 100 ms
  // before the deadline.
  for (int i = 0; i < 5; ++i) {
    Advance(milliseconds(900));
    EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, 3), 1);
  }
  Advance(milliseconds(900));
  // Set at 5400 ms, the new config moves the deadline to 6400 ms. At 6300 ms the last refresh is
  // 1800 ms old, so it is the config that keeps the watchdog running.
  ASSERT_EQ(Set(10), 1);
  Advance(milliseconds(900));
  EXPECT_EQ(Get(), Config(1, 10, kRunning));
  Advance(milliseconds(100));
  // Late: the trip comes first, so the refresh is refused.
  EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, 3), 0);
  EXPECT_EQ(Get(), Config(1, 10, kTripped));
}

TEST_F(WatchdogTest, ResetClearsTheTripAndRestartsTheCountdown) {
  ASSERT_EQ(rack_.zub_WriteModuleSafeValueAO(port_, 3, 2, 4, -3.0f), 1);
  ASSERT_EQ(Set(10), 1);
  Advance(milliseconds(5000));
  ASSERT_EQ(State(), kTripped);

  EXPECT_EQ(rack_.zub_ResetModuleWDT(port_, 3), 1);
  EXPECT_EQ(Get(), Config(1, 10, kRunning));
  EXPECT_EQ(Output(2), -3.0f) << "outputs stay at the safe values until written";
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 2, 4, 4.0f), 1);
  // Reset, write and refresh all fall at 5000 ms, so the countdown starts there: still running at
  // 5999 ms, tripped at 6000 ms.
  EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, 3), 1);
  Advance(milliseconds(999));
  EXPECT_EQ(State(), kRunning);
  Advance(milliseconds(1));
  EXPECT_EQ(State(), kTripped);

  // A reset is accepted without a trip to clear.
  EXPECT_EQ(rack_.zub_ResetModuleWDT(port_, 1), 1) << "untripped, watchdog off";
  EXPECT_EQ(rack_.zub_ResetModuleWDT(port_, 5), 1);
}

TEST_F(WatchdogTest, TimeoutZeroIsOffAndKeepsAnEarlierTrip) {
  ASSERT_EQ(Set(10), 1);
  Advance(milliseconds(500));
  EXPECT_EQ(Set(0), 1);
  EXPECT_EQ(Get(), Config(0, 0, kRunning));
  Advance(std::chrono::hours(10));
  EXPECT_EQ(Get(), Config(0, 0, kRunning));
  EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, 3), 1);
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 0, 4, 1.0f), 1);

  ASSERT_EQ(Set(10), 1);
  Advance(milliseconds(1000));
  // The deadline has just been reached, so the trip is settled before the new timeout applies. The
  // result is a watchdog that reads as off and tripped, and it refuses writes and refreshes until
  // a reset.
  EXPECT_EQ(Set(0), 1);
  EXPECT_EQ(Get(), Config(0, 0, kTripped));
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 0, 4, 1.0f), 0);
  EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, 3), 0);
  EXPECT_EQ(rack_.zub_ResetModuleWDT(port_, 3), 1);
  Advance(std::chrono::hours(10));
  EXPECT_EQ(Get(), Config(0, 0, kRunning));
  EXPECT_EQ(rack_.zub_WriteAO(port_, 3, 0, 4, 1.0f), 1);
}

TEST_F(WatchdogTest, TimeoutsAtTheEdgesOfTheRangeTripOnTime) {
  for (const auto& [timeout, deadline] : {std::pair{1, 100}, std::pair{2550, 255000}}) {
    SCOPED_TRACE(timeout);
    // The first round leaves the module tripped, and a new config does not clear that, so the
    // second needs the reset.
    ASSERT_EQ(rack_.zub_ResetModuleWDT(port_, 3), 1);
    ASSERT_EQ(Set(timeout), 1);
    Advance(milliseconds(deadline - 1));
    EXPECT_EQ(Get(), Config(1, static_cast<std::uint32_t>(timeout), kRunning));
    Advance(milliseconds(1));
    EXPECT_EQ(State(), kTripped);
  }
}

// A hand-edited state, or one written under a clock shifted against this one, may start a
// countdown anywhere in the clock's range. One that starts later than now would never run out:
// it is due now.
TEST_F(WatchdogTest, CountdownsStartingAnywhereInTheClocksRange) {
  using Ns = std::chrono::nanoseconds;
  // Moves now away from the epoch, so that a countdown starting now differs from one starting at a
  // zeroed time point.
  Advance(std::chrono::hours(1));
  const Ns now = now_.time_since_epoch();
  const struct {
    const char* name;
    Ns start;
    std::uint32_t state;
  } cases[] = {
      {"the clock's first instant", Ns::min(), kTripped},
      {"a whole timeout ago", now - milliseconds(1000), kTripped},
      {"just under a timeout ago", now - milliseconds(999), kRunning},
      {"now", now, kRunning},
      {"a nanosecond ahead", now + Ns(1), kTripped},
      {"a year ahead", now + std::chrono::hours(24 * 365), kTripped},
      {"the clock's last instant", Ns::max(), kTripped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is changed in a copy and takes effect through Restore. tripped is cleared each
    // time because the case before may have left it set.
    zubsim::RackState modules = rack_.State();
    modules.slots[3]->watchdogTimeout = 10;
    modules.slots[3]->countdownStart = zubsim::TimePoint(c.start);
    modules.slots[3]->tripped = false;
    rack_.Restore(modules);
    EXPECT_EQ(State(), c.state);
  }
}

// A refused config changes nothing: neither the timeout nor the running countdown.
TEST_F(WatchdogTest, RefusesTimeoutsOutOfRangeAndOtherFixedArguments) {
  // Enable must be 1, mode 0 and the timeout within 0 to 2550. The last row shows that enable 0 is
  // refused even with timeout 0, so it is not another way to switch off.
  const struct {
    std::int32_t enable, timeout, mode;
  } refused[] = {
      {1, -1, 0},
      {1, 2551, 0},
      {1, std::numeric_limits<std::int32_t>::max(), 0},
      {1, std::numeric_limits<std::int32_t>::min(), 0},
      {0, 20, 0},
      {2, 20, 0},
      {-1, 20, 0},
      {1, 20, 1},
      {1, 20, -1},
      {0, 0, 0},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.enable) + " " + std::to_string(c.timeout) + " " +
                 std::to_string(c.mode));
    ASSERT_EQ(rack_.zub_ResetModuleWDT(port_, 3), 1);
    ASSERT_EQ(Set(10), 1);
    Advance(milliseconds(900));
    EXPECT_EQ(rack_.zub_SetModuleWDTConfig(port_, 3, c.enable, c.timeout, c.mode), 0);
    EXPECT_EQ(Get(), Config(1, 10, kRunning));
    // Now 1000 ms have passed since Set(10). Had the refused call restarted the countdown at 900
    // ms, the watchdog would still be running.
    Advance(milliseconds(100));
    EXPECT_EQ(State(), kTripped);
  }
}

TEST_F(WatchdogTest, NeedsAModuleAndAllThreeCells) {
  // 0 and 8 lie outside the rack; 2, 4, 6 and 7 are empty slots of the default one.
  for (std::int32_t slot : {0, 2, 4, 6, 7, 8}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Set(10, slot), 0);
    std::uint32_t cells[3] = {7, 7, 7};
    EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, slot, &cells[0], &cells[1], &cells[2]), 0);
    EXPECT_EQ(cells[0] + cells[1] + cells[2], 21u);
    EXPECT_EQ(rack_.zub_ResetModuleWDT(port_, slot), 0);
    EXPECT_EQ(rack_.zub_RefreshModuleWDT(port_, slot), 0);
  }
  std::uint32_t a = 7, b = 7;
  EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, 3, nullptr, &a, &b), 0);
  EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, 3, &a, nullptr, &b), 0);
  EXPECT_EQ(rack_.zub_GetModuleWDTConfig(port_, 3, &a, &b, nullptr), 0);
  // One null pointer refuses the whole read: the other two cells are not filled even though they
  // could be.
  EXPECT_EQ(a + b, 14u);
}

}  // namespace
