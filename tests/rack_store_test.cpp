// The shared rack in one process: SharedRack objects on one file behave as the processes that
// would hold them, on a clock and a boot the test sets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "rack_file.h"
#include "scratch_folder.h"
#include "shared_rack.h"
#include "state_file.h"

namespace {

using std::chrono::milliseconds;
using zubsim::Backplane;
using zubsim::Handle;
using zubsim::RackError;
using zubsim::SharedRack;

// Binary mode keeps the bytes as they are, so two results can be compared as file contents. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The unnamed stream is destroyed at the end of the statement, so the
// text is flushed and closed before the next call on a rack looks at it.
void Put(const std::filesystem::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A folder of its own for each test, and a clock all of its racks share.
class SharedRackTest : public ::testing::Test {
 protected:
  // A process on the rack: a new one starts with nothing in memory.
  SharedRack Process(const std::string& boot = "boot-1") {
    // The clock reads now_ through the fixture, so a rack already made sees later steps of
    // Advance; no rack may outlive the fixture. With false, a missing folder is an error and is
    // not made.
    return SharedRack(
        file_, false, [this] { return now_; }, boot, kBound);
  }
  // Short, since what another rack of this thread holds never comes free meanwhile.
  static constexpr milliseconds kBound{50};
  void Advance(milliseconds step) { now_ += step; }

  // Members are initialized in the order declared, and each path is built from the one before:
  // scratch_ must stay ahead of folder_, and folder_ ahead of file_ and layout_.
  const ScratchFolder scratch_{"zubsim-store-"};
  const std::filesystem::path folder_ = scratch_.path();
  const std::filesystem::path file_ = folder_ / "rack.toml";
  const std::filesystem::path layout_ = folder_ / "layout.toml";
  zubsim::TimePoint now_{std::chrono::hours(1)};
};

// The four cells of slot 3 channel 1 and the module's watchdog, through an open port.
struct Cells {
  // The order here is the order of the braces in the expectations: {7.25f, 2.5f, -1.5f, 0, 0} is
  // output, power-on, safe, timeout, tripped. The defaulted comparison is exact, with no tolerance
  // for rounding.
  float output, powerOn, safe;
  std::uint32_t timeout, tripped;
  bool operator==(const Cells&) const = default;
};
// GoogleTest finds this operator when a comparison fails and prints the cells by name; without it
// the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Cells& c) {
  return out << "{output " << c.output << ", power-on " << c.powerOn << ", safe " << c.safe
             << ", timeout " << c.timeout << ", tripped " << c.tripped << "}";
}

// Takes the port for itself and gives it back, so the rack passed in must not hold it already: a
// second Open on the same rack returns null. It uses EXPECT throughout, since the ASSERT macros
// need a function that returns nothing.
Cells Read(SharedRack& rack) {
  Handle port = rack.Open("");
  EXPECT_NE(port, nullptr);
  // Start values that no test expects: a cell that a failed call leaves unset shows up as -99 or
  // 99 and not as a plausible zero.
  Cells c{-99, -99, -99, 99, 99};
  rack.Run([&](Backplane& b) {
    std::uint32_t enabled = 0;
    EXPECT_EQ(b.zub_ReadAO(port, 3, 1, 4, &c.output), 1);
    EXPECT_EQ(b.zub_ReadModulePowerOnValueAO(port, 3, 1, 4, &c.powerOn), 1);
    EXPECT_EQ(b.zub_ReadModuleSafeValueAO(port, 3, 1, 4, &c.safe), 1);
    EXPECT_EQ(b.zub_GetModuleWDTConfig(port, 3, &enabled, &c.timeout, &c.tripped), 1);
    return 0;
  });
  EXPECT_EQ(rack.Close(port), 1);
  return c;
}

// Like Read, opens and closes the port within the call, so two racks can take turns with these
// helpers. A failed ASSERT leaves only this helper; the test that called it goes on.
void Write(SharedRack& rack, float output, float powerOn, float safe, std::int32_t timeout) {
  Handle port = rack.Open("");
  ASSERT_NE(port, nullptr);
  rack.Run([&](Backplane& b) {
    EXPECT_EQ(b.zub_WriteAO(port, 3, 1, 4, output), 1);
    EXPECT_EQ(b.zub_WriteModulePowerOnValueAO(port, 3, 1, 4, powerOn), 1);
    EXPECT_EQ(b.zub_WriteModuleSafeValueAO(port, 3, 1, 4, safe), 1);
    EXPECT_EQ(b.zub_SetModuleWDTConfig(port, 3, 1, timeout, 0), 1);
    return 0;
  });
  ASSERT_EQ(rack.Close(port), 1);
}

// The first rack is destroyed at the end of its block, so the second can have the values only from
// what was stored on disk.
TEST_F(SharedRackTest, MemoryOutlivesTheProcessAndOutputsStartAtPowerOnAfterAPowerCycle) {
  {
    SharedRack first = Process();
    Write(first, 7.25f, 2.5f, -1.5f, 0);
  }
  SharedRack second = Process();
  EXPECT_EQ(Read(second), (Cells{7.25f, 2.5f, -1.5f, 0, 0})) << "no power cycle yet";
  // The output goes from the written 7.25 to the power-on value 2.5, while the other cells stay.
  // The third rack then shows that this change was stored and was not only in the memory of the
  // second.
  second.PowerCycle();
  EXPECT_EQ(Read(second), (Cells{2.5f, 2.5f, -1.5f, 0, 0}));
  SharedRack third = Process();
  EXPECT_EQ(Read(third), (Cells{2.5f, 2.5f, -1.5f, 0, 0}));
}

// Both racks stay alive throughout. By the last read, a has its own earlier values from its write,
// so the test passes only if a takes up what b stored since.
TEST_F(SharedRackTest, EachProcessSeesTheOthersWrites) {
  SharedRack a = Process();
  SharedRack b = Process();
  Write(a, 1.0f, 2.0f, 3.0f, 40);
  EXPECT_EQ(Read(b), (Cells{1.0f, 2.0f, 3.0f, 40, 0}));
  Write(b, -1.0f, -2.0f, -3.0f, 50);
  EXPECT_EQ(Read(a), (Cells{-1.0f, -2.0f, -3.0f, 50, 0}));
}

// Trips on the shared clock, whichever process looks; a power cycle clears them and restarts
// the countdown, and a boot of the machine is a power cycle.
TEST_F(SharedRackTest, TripsAndPowerUps) {
  SharedRack a = Process();
  Write(a, 4.0f, 2.5f, -1.5f, 10);
  // The clock passes the timeout of 10 while no call is made. The rack that notices is b, made
  // only afterwards: it finds the output at the safe value -1.5 in place of 4.0, and the trip flag
  // set.
  Advance(milliseconds(1000));
  SharedRack b = Process();
  EXPECT_EQ(Read(b), (Cells{-1.5f, 2.5f, -1.5f, 10, 1}));

  // One process cycles the power and the other reads the result: the output is the power-on value
  // 2.5, not the 4.0 from before the trip, and the timeout of 10 is kept.
  b.PowerCycle();
  EXPECT_EQ(Read(a), (Cells{2.5f, 2.5f, -1.5f, 10, 0}));
  Advance(milliseconds(1000));
  EXPECT_EQ(Read(a).tripped, 1u) << "the countdown ran from the power-up";

  // The rack is tripped again at this point. A new boot name alone clears the trip and puts the
  // output at 2.5, with no call to PowerCycle. The clock stands still from here on, so the timeout
  // does not run out before the last read.
  SharedRack afterBoot = Process("boot-2");
  EXPECT_EQ(Read(afterBoot), (Cells{2.5f, 2.5f, -1.5f, 10, 0}));
  Handle port = afterBoot.Open("");
  // Writes an output that differs from the power-on value. If the next process of the same boot
  // powered the rack up again, it would read 2.5 and not 6.0.
  afterBoot.Run([&](Backplane& r) { return r.zub_WriteAO(port, 3, 1, 4, 6.0f); });
  afterBoot.Close(port);
  SharedRack laterInThatBoot = Process("boot-2");
  EXPECT_EQ(Read(laterInThatBoot).output, 6.0f) << "one power-up per boot";
}

// An open of a port another process holds waits for it, at most the bound, then fails naming the
// holder.
void ExpectRefused(SharedRack& rack, const char* why = "") {
  // A try block and not EXPECT_THROW, because the message matters too. The holder's process number
  // is this test's own, since both racks live in one process. The text also needs the program to
  // be named rack_store_test; the search stops before the closing parenthesis, so the name may
  // have an ending. Each refusal takes about the bound of 50 ms.
  try {
    rack.Open("");
    ADD_FAILURE() << "opened a port another holds " << why;
  } catch (const RackError& e) {
    EXPECT_NE(std::string(e.what()).find("rack.toml.port: the port has been held by process " +
                                         std::to_string(::getpid()) + " (rack_store_test"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(SharedRackTest, PortIsExclusiveAcrossProcessesAndFreedWhenItsHolderGoes) {
  // Held by pointer so that the test can destroy this rack midway while b lives on.
  auto a = std::make_unique<SharedRack>(Process());
  SharedRack b = Process();
  Handle held = a->Open("");
  ASSERT_NE(held, nullptr);
  ExpectRefused(b);
  // A second open by the holder itself returns null; it does not throw as it does for another
  // process.
  EXPECT_EQ(a->Open(""), nullptr);
  EXPECT_EQ(b.Run([&](Backplane& r) { return r.zub_WriteAO(held, 3, 1, 4, 1.0f); }), 0)
      << "a handle is good only in the process that opened it";
  EXPECT_TRUE(b.PortHolder());
  // An address next to the real handle, then null: both closes must return 0 and leave the port
  // taken, which the refusal below confirms.
  EXPECT_EQ(a->Close(static_cast<char*>(held) + 1), 0);
  EXPECT_EQ(a->Close(nullptr), 0);
  ExpectRefused(b, "after closing a wrong handle");
  EXPECT_EQ(a->Close(held), 1);
  EXPECT_FALSE(b.PortHolder());

  Handle other = b.Open("");
  ASSERT_NE(other, nullptr);
  ExpectRefused(*a);
  EXPECT_EQ(b.Close(other), 1);

  ASSERT_NE(a->Open(""), nullptr);
  a.reset();  // gone without closing
  EXPECT_NE(b.Open(""), nullptr);
}

// An opener that gave up waiting for the port leaves the queue at once: while it is still there
// (its process goes on), the next opener has the free port.
TEST_F(SharedRackTest, OpenerThatGaveUpHoldsNobodyUp) {
  SharedRack holder = Process();
  SharedRack gaveUp = Process();
  SharedRack next = Process();
  Handle held = holder.Open("");
  ASSERT_NE(held, nullptr);
  ExpectRefused(gaveUp);
  ASSERT_EQ(holder.Close(held), 1);
  Handle port = nullptr;
  EXPECT_NO_THROW(port = next.Open(""));
  EXPECT_NE(port, nullptr);
  EXPECT_EQ(next.Close(port), 1);
}

// A call that finds the rack unchanged does not look at the port file again: a program that
// takes the port on a port file made anew says so in the rack file, and the holder of the old
// one then makes no call through it, a read neither.
TEST_F(SharedRackTest, PortFileMadeAnewAndTakenByAnotherEndsTheOldHoldersCalls) {
  SharedRack a = Process();
  SharedRack b = Process();
  Handle held = a.Open("");
  ASSERT_NE(held, nullptr);
  auto read = [&](SharedRack& rack, Handle port) {
    float value = 0;
    return rack.Run([&](Backplane& r) { return r.zub_ReadAO(port, 3, 1, 4, &value); });
  };
  ASSERT_EQ(read(a, held), 1);
  std::error_code inUse;
  if (!std::filesystem::remove(file_.string() + ".port", inUse)) {
    GTEST_SKIP() << "a held port file cannot be deleted here: " << inUse.message();
  }
  Handle other = b.Open("");
  ASSERT_NE(other, nullptr);
  try {
    read(a, held);
    ADD_FAILURE() << "two programs on the port";
  } catch (const RackError& e) {
    EXPECT_NE(std::string(e.what()).find("rack.toml.port: the port was lost: its file was deleted "
                                         "or replaced while this program had the port open"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(a.HoldsPort(held));
  EXPECT_EQ(read(a, held), 0) << "said once, then the handle is no port";
  EXPECT_EQ(read(b, other), 1);
  EXPECT_EQ(b.Close(other), 1);
}

TEST_F(SharedRackTest, ResetPutsBackTheLayoutsFactoryValues) {
  // The layout gives a power-on value but no safe value or watchdog. After the reset, the output
  // and power-on cells are therefore both 1.5, and safe and timeout fall back to 0 from the
  // written 9.0 and 30.
  Put(layout_, "[[module]]\nslot = 3\nmodel = \"QB484\"\nchannels = 4\npower_on_value = 1.5\n");
  SharedRack rack = Process();
  Write(rack, 7.0f, 8.0f, 9.0f, 30);
  rack.FactoryReset();
  EXPECT_EQ(Read(rack), (Cells{1.5f, 1.5f, 0.0f, 0, 0}));
}

// ---- the layout file ----

TEST_F(SharedRackTest, LayoutGivesTheModulesAndItsInitialValues) {
  // The first module sets every optional key and the second sets none, so slot 7 shows the
  // defaults: power-on values can be read, and all channel values are 0.
  Put(layout_,
      "# two modules\n"
      "[[module]]\nslot = 2\nmodel = \"QB999-X\"\nchannels = 2\npower_on_read = false\n"
      "power_on_value = 1.5\nsafe_value = -2\n"
      "[[module]]\nslot = 7\nmodel = \"QB48412345678901\"\nchannels = 16\n");
  SharedRack rack = Process();
  const zubsim::RackState state = rack.ModulesNow();
  // Slots are indexed by their own number, from 1 to 7; these are the ones the layout does not
  // list.
  for (std::size_t slot : {1u, 3u, 4u, 5u, 6u}) EXPECT_FALSE(state.slots[slot]) << slot;
  ASSERT_TRUE(state.slots[2]);
  EXPECT_EQ(state.slots[2]->model, "QB999-X");
  EXPECT_FALSE(state.slots[2]->powerOnReadable);
  // A channel's values are output, power-on, safe. The layout sets only the last two, and the
  // output starts at the power-on value: 1.5, 1.5, -2.
  EXPECT_EQ(state.slots[2]->channels, (std::vector<zubsim::ChannelState>(2, {1.5f, 1.5f, -2.0f})));
  ASSERT_TRUE(state.slots[7]);
  EXPECT_EQ(state.slots[7]->model, "QB48412345678901") << "16 characters, the most a reply holds";
  EXPECT_TRUE(state.slots[7]->powerOnReadable);
  EXPECT_EQ(state.slots[7]->channels, (std::vector<zubsim::ChannelState>(16)));
}

// A changed layout file powers the rack up with its modules; a module left as it was keeps
// its memory.
TEST_F(SharedRackTest, ChangedLayoutPowersUpAndKeepsTheModulesThatStayed) {
  // No layout file exists yet, so this is the built-in rack.
  SharedRack rack = Process();
  Write(rack, 7.0f, 2.5f, -1.0f, 20);
  Handle port = rack.Open("");
  // Gives slot 1 a safe value of 4.0. The new layout lists that slot with a different number of
  // channels, so the expected 0.5 shows that nothing was carried over.
  rack.Run([&](Backplane& b) { return b.zub_WriteModuleSafeValueAO(port, 1, 0, 8, 4.0f); });
  rack.Close(port);

  Put(layout_,
      "[[module]]\nslot = 3\nmodel = \"QB484\"\nchannels = 4\n"
      "[[module]]\nslot = 1\nmodel = \"QB488\"\nchannels = 4\nsafe_value = 0.5\n");
  // Slot 3 is described as before and keeps its memory, but the rack was powered up: the output
  // went from 7.0 to the power-on value 2.5.
  EXPECT_EQ(Read(rack), (Cells{2.5f, 2.5f, -1.0f, 20, 0}));
  const zubsim::RackState state = rack.ModulesNow();
  EXPECT_FALSE(state.slots[5]);
  ASSERT_TRUE(state.slots[1]);
  EXPECT_EQ(state.slots[1]->channels, (std::vector<zubsim::ChannelState>(4, {0, 0, 0.5f})))
      << "a module of another size is another module";

  // Removing the file is a change of layout as well, and slot 5, which the file did not list, is
  // back.
  std::filesystem::remove(layout_);
  EXPECT_TRUE(rack.ModulesNow().slots[5]) << "without a layout file, the built-in rack";
}

// The layout each case starts from and returns to. It leaves out power_on_read, so the case that
// adds only that key describes another module.
constexpr std::string_view kSlot3 = "[[module]]\nslot = 3\nmodel = \"QB484\"\nchannels = 4\n";

// A layout saved again with the same modules, however it is saved, powers nothing up: outputs
// and a tripped watchdog stay. Between the steps of a save, this process and a new one look.
TEST_F(SharedRackTest, LayoutSavedAgainWithTheSameModulesChangesNothing) {
  const std::string layout =
      std::string(kSlot3) + "\n[[module]]\nslot = 5\nmodel = \"QB482\"\nchannels = 4\n";
  using Steps = std::vector<std::function<void()>>;
  auto put = [&](std::string text) { return [this, text] { Put(layout_, text); }; };
  const std::filesystem::path temp = folder_ / "layout.toml.new";
  const struct {
    const char* name;
    Steps steps;
  } cases[] = {
      {"in place", {put(""), put(layout)}},
      {"in place, read while half written",
       {put(""), put(layout.substr(0, 15)), put(layout.substr(0, 40)), put(layout)}},
      {"by rename", {[&] {
         Put(temp, layout);
         std::filesystem::rename(temp, layout_);
       }}},
      {"touched", {[&] {
         std::filesystem::last_write_time(
             layout_, std::filesystem::last_write_time(layout_) + std::chrono::hours(1));
       }}},
      {"with other comments and blanks", {put("# saved again\n\n" + layout + "\n\n")}},
      {"its modules in another order",
       {put(layout.substr(kSlot3.size() + 1) + "\n" + std::string(kSlot3))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    Put(layout_, layout);
    SharedRack rack = Process();
    Write(rack, 4.0f, 2.5f, -1.5f, 10);
    Advance(milliseconds(1000));
    const zubsim::RackState tripped = rack.ModulesNow();
    ASSERT_TRUE(tripped.slots[3] && tripped.slots[3]->tripped);
    for (const auto& step : c.steps) {
      step();
      EXPECT_EQ(rack.ModulesNow(), tripped);
      EXPECT_EQ(Process().ModulesNow(), tripped) << "a process new to the layout";
    }
    EXPECT_EQ(Read(rack), (Cells{-1.5f, 2.5f, -1.5f, 10, 1}));
  }
}

// A module's memory is the module's: a layout that leaves it out or lists another module in its
// slot loses none of it when the module comes back. One that does not read (as while it is
// being written) counts as unchanged: the rack keeps its modules, outputs and trips.
TEST_F(SharedRackTest, ModuleMemoryOutlivesALayoutThatLeftItOut) {
  const struct {
    const char* name;
    std::string meanwhile;
    bool reads;
  } cases[] = {
      {"empty file", "", false},
      {"a rack without modules", "# nothing in the rack\n", true},
      {"cut short", "[[module]]\nslot = 3\nmod", false},
      {"another module in the slot", "[[module]]\nslot = 3\nmodel = \"QB484\"\nchannels = 8\n",
       true},
      {"power-on read changed alone", std::string(kSlot3) + "power_on_read = false\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(layout_, kSlot3);
    SharedRack rack = Process();
    rack.FactoryReset();
    Write(rack, 1.0f, 2.5f, 6.5f, 30);
    const zubsim::RackState before = rack.ModulesNow();

    Put(layout_, c.meanwhile);
    const zubsim::RackState state = rack.ModulesNow();
    if (!c.reads) {
      EXPECT_EQ(state, before);
      EXPECT_EQ(rack.LayoutFault().find(layout_.string() + ":"), 0u) << rack.LayoutFault();
      EXPECT_THROW(rack.PowerCycle(), RackError) << "a power-up needs the layout";
    } else {
      EXPECT_EQ(rack.LayoutFault(), "");
      if (state.slots[3]) {
        EXPECT_EQ(state.slots[3]->channels[1], (zubsim::ChannelState{})) << "a module anew";
      }
      ASSERT_EQ(state.remembered.size(), 1u);
      EXPECT_EQ(state.remembered[0].slot, 3);
      EXPECT_EQ(state.remembered[0].module.channels[1].safe, 6.5f);
    }

    Put(layout_, kSlot3);
    EXPECT_EQ(Read(rack), (Cells{c.reads ? 2.5f : 1.0f, 2.5f, 6.5f, 30, 0}))
        << (c.reads ? "powered up" : "the layout is as before: no power-up");
    EXPECT_EQ(rack.LayoutFault(), "") << "it reads again";
    rack.FactoryReset();
    EXPECT_TRUE(rack.ModulesNow().remembered.empty())
        << "reset forgets the modules out of the rack";
  }
}

// Slot 7 is a slot like any other, and two modules that swap slots are each another module
// there: the rack powers up, and each gets its memory back when they swap again.
TEST_F(SharedRackTest, ModulesSwappingSlotsPowerUpAndKeepTheirMemory) {
  constexpr std::string_view kBefore =
      "[[module]]\nslot = 2\nmodel = \"QB484\"\nchannels = 4\n"
      "[[module]]\nslot = 7\nmodel = \"QB488\"\nchannels = 4\n";
  constexpr std::string_view kSwapped =
      "[[module]]\nslot = 7\nmodel = \"QB484\"\nchannels = 4\n"
      "[[module]]\nslot = 2\nmodel = \"QB488\"\nchannels = 4\n";
  Put(layout_, kBefore);
  SharedRack rack = Process();
  Handle port = rack.Open("");
  ASSERT_NE(port, nullptr);
  // Each slot's power-on value is its own number, so the values later tell whose memory came back.
  // The sum is 2 only if both writes returned 1.
  for (std::int32_t slot : {2, 7}) {
    EXPECT_EQ(rack.Run([&](Backplane& b) {
      return b.zub_WriteModulePowerOnValueAO(port, slot, 0, 4, static_cast<float>(slot)) +
             b.zub_WriteAO(port, slot, 0, 4, 9.0f);
    }),
              2)
        << "slot " << slot;
  }
  ASSERT_EQ(rack.Close(port), 1);

  Put(layout_, kSwapped);
  const zubsim::RackState swapped = rack.ModulesNow();
  ASSERT_TRUE(swapped.slots[2] && swapped.slots[7]);
  EXPECT_EQ(swapped.slots[2]->model, "QB488");
  EXPECT_EQ(swapped.slots[2]->channels[0], (zubsim::ChannelState{})) << "another module";
  // Both modules from before are out of their slots and so are remembered, although the same
  // models are still in the rack.
  EXPECT_EQ(swapped.remembered.size(), 2u);

  Put(layout_, kBefore);
  const zubsim::RackState back = rack.ModulesNow();
  for (std::size_t slot : {2u, 7u}) {
    ASSERT_TRUE(back.slots[slot]);
    // Slot 2 must hold {2, 2, 0} and slot 7 {7, 7, 0}: the power-on values survived both swaps,
    // and the outputs of 9.0 did not.
    const auto value = static_cast<float>(slot);
    EXPECT_EQ(back.slots[slot]->channels[0], (zubsim::ChannelState{value, value, 0.0f}))
        << "slot " << slot << ": its memory back, its output at power-on";
  }
  // The count stays at 2 and does not grow to 4: a module that returns to its slot leaves the
  // remembered list as the one it replaces joins it.
  EXPECT_EQ(back.remembered.size(), 2u) << "the two that were there meanwhile";
}

// A call that changes nothing leaves the file as it is: not even replaced by its own copy.
TEST_F(SharedRackTest, ReadOnlyCallDoesNotReplaceTheFile) {
  {
    SharedRack writer = Process();
    Write(writer, 1.0f, 2.0f, 3.0f, 0);
  }
  std::string marked = Slurp(file_);
  marked.insert(marked.find("\nversion"), "\n# a line no writer writes");
  Put(file_, marked);
  SharedRack reader = Process();
  EXPECT_EQ(Read(reader), (Cells{1.0f, 2.0f, 3.0f, 0, 0}));
  reader.ModulesNow();
  EXPECT_EQ(Slurp(file_), marked);
}

// The message is compared as the start of what follows the path, so an entry may stop after the
// part that matters, as ":1: " does.
struct BadFile {
  const char* name;
  const char* text;
  const char* message;  // after "FILE"
};

// The line number is that of the faulty key, or of the module's header when a key is missing. For
// the slot listed twice it is 6, the slot line of the second module.
const BadFile kBadLayouts[] = {
    {"not TOML", "[[module]\nslot = 1\n", ":1: "},
    {"unknown top key", "modules = 1\n", ":1: unknown key 'modules'"},
    {"unknown module key", "[[module]]\nslot = 1\nmodel = \"A\"\nchannels = 1\nchanels = 2\n",
     ":5: unknown key 'chanels' in a module"},
    {"slot missing", "[[module]]\nmodel = \"A\"\nchannels = 1\n", ":1: the module has no slot"},
    {"slot 0", "[[module]]\nslot = 0\nmodel = \"A\"\nchannels = 1\n",
     ":2: slot must be a whole number from 1 to 7"},
    {"slot 8", "[[module]]\nslot = 8\nmodel = \"A\"\nchannels = 1\n",
     ":2: slot must be a whole number from 1 to 7"},
    {"slot as text", "[[module]]\nslot = \"3\"\nmodel = \"A\"\nchannels = 1\n",
     ":2: slot must be a whole number"},
    {"slot twice",
     "[[module]]\nslot = 3\nmodel = \"A\"\nchannels = 1\n"
     "[[module]]\nslot = 3\nmodel = \"B\"\nchannels = 1\n",
     ":6: slot 3 holds a module already"},
    {"empty model", "[[module]]\nslot = 1\nmodel = \"\"\nchannels = 1\n",
     ":3: model must be a name of 1 to 16 characters without blanks"},
    {"model with a blank", "[[module]]\nslot = 1\nmodel = \"QB 484\"\nchannels = 1\n",
     ":3: model must be a name"},
    {"model of 17 characters",
     "[[module]]\nslot = 1\nmodel = \"QB484123456789012\"\nchannels = 1\n",
     ":3: model must be a name"},
    {"no channels", "[[module]]\nslot = 1\nmodel = \"A\"\nchannels = 0\n",
     ":4: channels must be a whole number from 1 to 64"},
    {"power-on read as text",
     "[[module]]\nslot = 1\nmodel = \"A\"\nchannels = 1\npower_on_read = \"no\"\n",
     ":5: power_on_read must be true or false"},
    {"initial value out of range",
     "[[module]]\nslot = 1\nmodel = \"A\"\nchannels = 1\nsafe_value = 10.5\n",
     ":5: safe_value must be a number from -10 to 10"},
    {"module not a table", "module = [1, 2]\n", ":1: module must be a list of [[module]] tables"},
    // Three that reached undefined behaviour inside the TOML parser.
    {"a comment as a table's name", "[# em$ty ra\n",
     ":1: Error while parsing table header: expected bare key starting character or string "
     "delimiter, saw '#'"},
    {"a letter beyond ASCII as a table's name", "[\xc3\xbf]\n",
     ":1: Error while parsing table header: expected bare key starting character or string "
     "delimiter, saw '\xc3\xbf'"},
    {"a brace where an array's value belongs", "[[module]]\nslot = [}\n",
     ":2: Error while parsing array: expected value or closing ']', saw '}'"},
    {"empty file", "", ":1: the file is empty; list the modules, or remove it"},
    {"blanks only", " \n\t\r\n", ":1: the file is empty"},
};

// A bad layout leaves the rack's modules as they are and says why, with the file, line and
// fault; what needs it (a power-up, a reset, a new rack) fails with that message.
TEST_F(SharedRackTest, BadLayoutKeepsTheModulesAndFailsWhatNeedsIt) {
  SharedRack rack = Process();
  Write(rack, 1.0f, 2.0f, 3.0f, 0);
  const std::string kept = Slurp(file_);
  const std::filesystem::path fresh = folder_ / "fresh" / "rack.toml";
  std::filesystem::create_directory(fresh.parent_path());
  auto failsNaming = [](const std::filesystem::path& layout, const BadFile& bad,
                        const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "the call went through";
    } catch (const RackError& e) {
      EXPECT_EQ(std::string(e.what()).find(layout.string() + bad.message), 0u) << e.what();
    }
  };
  for (const BadFile& bad : kBadLayouts) {
    SCOPED_TRACE(bad.name);
    Put(layout_, bad.text);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Read(rack), (Cells{1.0f, 2.0f, 3.0f, 0, 0}));
      EXPECT_EQ(rack.LayoutFault().find(layout_.string() + bad.message), 0u) << rack.LayoutFault();
    }
    failsNaming(layout_, bad, [&] { rack.PowerCycle(); });
    failsNaming(layout_, bad, [&] { rack.FactoryReset(); });
    EXPECT_EQ(Slurp(file_), kept);

    Put(fresh.parent_path() / "layout.toml", bad.text);
    SharedRack anew(
        fresh, false, [this] { return now_; }, "boot-1", kBound);
    failsNaming(fresh.parent_path() / "layout.toml", bad, [&] { anew.Open(""); });
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "no rack without its layout";
  }
  std::filesystem::remove(layout_);
  EXPECT_EQ(Read(rack), (Cells{1.0f, 2.0f, 3.0f, 0, 0})) << "the built-in layout, as before";
  EXPECT_EQ(rack.LayoutFault(), "");
}

// ---- a state file that cannot be used ----

// The copy of a state file that did not read, beside it: the same text, its user's alone.
void ExpectKeptAside(const std::filesystem::path& aside, const std::filesystem::path& file,
                     const std::string& text) {
  EXPECT_EQ(aside.parent_path(), file.parent_path());
  EXPECT_EQ(aside.filename().string().find(file.filename().string() + ".damaged-"), 0u) << aside;
  EXPECT_EQ(Slurp(aside), text);
#ifndef _WIN32
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(aside).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// Names the copy a message says a state file was kept as.
std::filesystem::path KeptAs(const std::string& message) {
  const std::string lead = "; kept as ";
  const std::size_t from = message.find(lead);
  if (from == std::string::npos) return {};
  const std::size_t start = from + lead.size();
  return message.substr(start, message.find("; ", start) - start);
}

// A state file that cannot be used fails every call, stays as it is, and is kept aside under a
// name of its own before anything replaces it; reset replaces it.
TEST_F(SharedRackTest, UnusableStateFileIsKeptAsideAndFailsEveryCallUntilReset) {
  {
    SharedRack writer = Process();
    Write(writer, 1.0f, 2.0f, 3.0f, 0);
  }
  const std::string good = Slurp(file_);
  auto replaced = [&](std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << from << " in\n" << text;
      return text;
    }
    return text.replace(at, from.size(), to);
  };
  const std::size_t slot3 = good.find("[[module]]\nslot = 3\n");
  const std::size_t slot5 = good.find("[[module]]\nslot = 5\n");
  const std::size_t mark = good.rfind("# end");
  ASSERT_NE(slot5, std::string::npos);
  // What the earlier version wrote: neither the counts nor the mark.
  const std::string earlier =
      replaced(replaced(replaced(good.substr(0, mark), "version = 2", "version = 1"),
                        "module_count = 3\n", ""),
               "remembered_count = 0\n", "");
  const struct {
    const char* name;
    std::string text;
    const char* fault;  // after "FILE:LINE: not a rack state file: "
  } cases[] = {
      {"garbage",
       "\x7f"
       "ELF binary",
       "cut short"},
      {"empty", "", "cut short"},
      {"cut after the header", good.substr(0, good.find("\n\n[[module]]") + 1), "cut short"},
      {"cut between modules", good.substr(0, slot5), "cut short"},
      {"cut before the mark", good.substr(0, mark), "cut short"},
      {"cut in the mark", good.substr(0, good.size() - 3), "cut short"},
      {"cut in a line", good.substr(0, slot5 + 15), "cut short"},
      {"cut in a value", good.substr(0, good.find("power_on = [", slot3) + 16), "cut short"},
      {"earlier version", earlier, "written by an earlier version"},
      {"unknown version", replaced(good, "version = 2", "version = 0"), "unknown version"},
      {"a module fewer than it says", good.substr(0, slot5) + good.substr(mark - 1),
       "holds 2 module tables where it says 3"},
      {"value out of range", replaced(good, "power_on = [0.0, 2.0,", "power_on = [0.0, 11.0,"),
       "power_on holds a value out of range"},
      {"channels differ in number", replaced(good, "safe = [0.0, 3.0, 0.0, 0.0]", "safe = [0.0]"),
       "a module whose channels differ in number"},
      {"wrong type", replaced(good, "tripped = false", "tripped = 0"),
       "tripped has the wrong type"},
      {"no boot", replaced(good, "boot =", "bot ="), "no boot"},
      {"one slot twice",
       replaced(replaced(good, "module_count = 3", "module_count = 4"), "\n# end",
                good.substr(slot3, good.find("[[module]]", slot3 + 1) - slot3) + "\n# end"),
       "two modules in one slot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(file_, c.text);
    SharedRack rack = Process();
    std::filesystem::path aside;
    for (int i = 0; i < 2; ++i) {
      try {
        rack.ModulesNow();
        ADD_FAILURE() << "the call went through";
      } catch (const RackError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.find(file_.string() + ":"), 0u) << message;
        EXPECT_NE(message.find(": not a rack state file: " + std::string(c.fault)),
                  std::string::npos)
            << message;
        EXPECT_TRUE(message.ends_with("; `zubsim reset` replaces it")) << message;
        aside = KeptAs(message);
        ExpectKeptAside(aside, file_, c.text);
      }
    }
    EXPECT_THROW(rack.Open(""), RackError);
    EXPECT_EQ(Slurp(file_), c.text) << "the file is kept as it was";

    std::filesystem::remove(aside);
    const std::optional<std::filesystem::path> keptByReset = rack.FactoryReset();
    ASSERT_TRUE(keptByReset) << "kept aside again before reset replaced it";
    ExpectKeptAside(*keptByReset, file_, c.text);
    EXPECT_EQ(Read(rack), (Cells{0.0f, 0.0f, 0.0f, 0, 0}));
    EXPECT_EQ(rack.FactoryReset(), std::nullopt) << "a state that reads is not kept";
    std::filesystem::remove(*keptByReset);
  }
}

// A newer version's file is not damaged: it is kept aside only when reset replaces it.
TEST_F(SharedRackTest, NewerStateFileIsKeptAsideByReset) {
  {
    SharedRack writer = Process();
    Write(writer, 1.0f, 2.0f, 3.0f, 0);
  }
  std::string newer = Slurp(file_);
  newer.replace(newer.find("version = 2"), 11, "version = 3");
  Put(file_, newer);
  SharedRack rack = Process();
  try {
    rack.ModulesNow();
    ADD_FAILURE() << "the call went through";
  } catch (const RackError& e) {
    EXPECT_EQ(std::string(e.what()), file_.string() +
                                         ": written by a newer version of the simulated rack (3; "
                                         "this one reads 2); `zubsim reset` replaces it, keeping "
                                         "it aside");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            3)
      << "the file, its lock and its port; no copy";
  const std::optional<std::filesystem::path> kept = rack.FactoryReset();
  ASSERT_TRUE(kept);
  ExpectKeptAside(*kept, file_, newer);
}

// Every proper prefix of a seven-module file is refused, so none loses a module in silence.
TEST(StateFileTest, EveryProperPrefixIsRefused) {
  zubsim::StoredRack seven{"boot", "modules:fnv1a64:0123456789abcdef", "", {}};
  for (std::int32_t slot = zubsim::kFirstSlot; slot <= zubsim::kLastSlot; ++slot) {
    seven.rack.slots[static_cast<std::size_t>(slot)] =
        zubsim::ModuleState{"QB48" + std::to_string(slot), slot % 2 == 0,
                            std::vector<zubsim::ChannelState>(4, {1.5f, -2.0f, 0.25f})};
  }
  const std::string text = zubsim::WriteState(seven);
  ASSERT_EQ(zubsim::ReadState(text, "rack.toml"), seven);
  std::size_t read = 0;
  for (std::size_t size = 0; size < text.size(); ++size) {
    try {
      zubsim::ReadState(text.substr(0, size), "rack.toml");
      ++read;
      ADD_FAILURE() << "the first " << size << " bytes read as a rack";
    } catch (const RackError&) {
    }
    if (read > 3) break;
  }
  EXPECT_EQ(read, 0u) << "of " << text.size() << " prefixes";
}

TEST_F(SharedRackTest, UnusableStateFileStaysUntilResetReplacesIt) {
  Put(file_, "not = [a rack");
  SharedRack rack = Process();
  EXPECT_THROW(rack.Open(""), RackError);
  // A power cycle changes the rack too, but it must not replace a file it cannot read; only the
  // factory reset below does.
  EXPECT_THROW(rack.PowerCycle(), RackError);
  EXPECT_EQ(Slurp(file_), "not = [a rack");
  rack.FactoryReset();
  EXPECT_EQ(Read(rack), (Cells{0.0f, 0.0f, 0.0f, 0, 0}));
}

// ---- the state file's text ----

// What is written reads back the same, to the last bit of every value.
TEST(StateFileTest, WhatIsWrittenReadsBackTheSame) {
  using zubsim::ChannelState;
  using zubsim::ModuleState;
  using zubsim::StoredRack;
  using zubsim::TimePoint;
  StoredRack empty{"boot", "built-in", "", {}};
  // The quotes and the backslash in the boot name, and the tab in the model below, must be escaped
  // in the text to read back the same.
  StoredRack edges{"0fe1-\"odd\"\\boot", "fnv1a64:0123456789abcdef", "2049:1234567", {}};
  // Values that a short decimal form would lose: the smallest float above zero and the largest
  // below 10, which would round to 10. The time points are the two ends of a 64-bit count of
  // nanoseconds.
  edges.rack.slots[1] =
      ModuleState{"Q\"B\\4\t",
                  false,
                  {{-10.0f, 10.0f, -0.0f},
                   {0.1f, std::numeric_limits<float>::denorm_min(), std::nextafter(10.0f, 0.0f)},
                   {-1e-7f, 3.14159274f, 9.99999905f}},
                  zubsim::kMaxWatchdogTimeout,
                  TimePoint(std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::min())),
                  true};
  edges.rack.slots[7] =
      ModuleState{"QB488",
                  true,
                  std::vector<ChannelState>(64),
                  1,
                  TimePoint(std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max())),
                  false};
  // The same slot may be remembered with several modules, here two for slot 3 that differ in size
  // and in power-on read. The third has the same contents as the module in slot 1, under another
  // slot.
  edges.rack.remembered = {{3, ModuleState{"QB484", true, std::vector<ChannelState>(4, {1, 2, 3})}},
                           {3, ModuleState{"QB484", false, std::vector<ChannelState>(1)}},
                           {7, *edges.rack.slots[1]}};
  StoredRack built{"b", "built-in", "", Backplane([] { return TimePoint{}; }).State()};
  for (const StoredRack* stored : {&empty, &edges, &built}) {
    const std::string text = zubsim::WriteState(*stored);
    zubsim::StoredRack back;
    ASSERT_NO_THROW(back = zubsim::ReadState(text, "rack.toml")) << text;
    EXPECT_EQ(back, *stored) << text;
    // Writing the result again must give the same text. This also covers what comparing floats
    // cannot: -0.0 and 0.0 count as equal, but a lost minus sign would change the text.
    EXPECT_EQ(zubsim::WriteState(back), text);
  }
}

// A temporary file that cannot be made stops the calls that change the rack; on a rack without
// a file yet, every call changes it, and so every call fails, a read too.
TEST_F(SharedRackTest, UnwritableTemporaryFileStopsChangesOrEveryCallOnANewRack) {
  std::filesystem::create_directory(file_.string() + ".tmp");  // cannot be removed or made
  // Gives the kind of failure, or nothing when the call went through. An exception of another type
  // is not caught and fails the test.
  auto stops = [](const std::function<void()>& call) -> std::optional<RackError::Stops> {
    try {
      call();
    } catch (const RackError& e) {
      return e.stops();
    }
    return std::nullopt;
  };
  SharedRack rack = Process();
  EXPECT_EQ(stops([&] { rack.ModulesNow(); }), RackError::Stops::EveryCall) << "no file yet";
  std::filesystem::remove(file_.string() + ".tmp");
  Write(rack, 1.0f, 2.0f, 3.0f, 0);

  // The same obstacle as before, but now the rack has its file: the read needs no write and goes
  // through, and only the power cycle is stopped.
  std::filesystem::create_directory(file_.string() + ".tmp");
  EXPECT_EQ(stops([&] { rack.ModulesNow(); }), std::nullopt) << "a read on a rack with its file";
  EXPECT_EQ(stops([&] { rack.PowerCycle(); }), RackError::Stops::Changes);
}

// ---- where the rack lives ----

TEST_F(SharedRackTest, MissingFolderOrAFolderForTheFileFailsAndCreatesNothing) {
  const std::filesystem::path missing = folder_ / "missing" / "rack.toml";
  SharedRack inMissing(
      missing, false, [this] { return now_; }, "boot-1");
  EXPECT_THROW(inMissing.Open(""), RackError);
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

  std::filesystem::create_directory(folder_ / "a-folder");
  SharedRack onFolder(
      folder_ / "a-folder", false, [this] { return now_; }, "boot-1");
  EXPECT_THROW(onFolder.ModulesNow(), RackError);
  // Counts what is in the scratch folder. The one entry is a-folder itself, so neither failed rack
  // left a file or made the missing folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1)
      << "no lock file beside the folder";

  // The same missing path as above, but with true the rack makes the folder itself, and the write
  // then creates the file in it.
  SharedRack byDefault(
      missing, true, [this] { return now_; }, "boot-1");
  Write(byDefault, 1.0f, 2.0f, 3.0f, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(missing)) << "the default folder is made";
}

// ---- which rack ----

void SetRackVariable(const std::filesystem::path& value) {
#ifdef _WIN32
  ::_wputenv_s(L"ZUBSIM_RACK", value.c_str());  // FindRack reads the wide environment
#else
  ::setenv("ZUBSIM_RACK", value.c_str(), 1);
#endif
}

// ZUBSIM_RACK names a rack by a path from a root only: a relative one would follow the working
// folder.
TEST(FindRackTest, ZubsimRackIsTakenOnlyAsAnAbsolutePath) {
  const struct {
    std::filesystem::path value;
    bool taken;
  } cases[] = {
      {std::filesystem::temp_directory_path() / "rack.toml", true},
      {"rack.toml", false},
      {"sub/rack.toml", false},
#ifdef _WIN32
      {"\\rack.toml", true},     // the current drive's root, whatever the working folder
      {"/tmp/rack.toml", true},  // a Unix path under Wine, likewise
      {"C:rack.toml", false},    // in C:'s working folder
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.string());
    SetRackVariable(c.value);
    if (c.taken) {
      EXPECT_EQ(zubsim::FindRack().file, c.value);
      continue;
    }
    try {
      zubsim::FindRack();
      ADD_FAILURE() << "taken";
    } catch (const RackError& e) {
      EXPECT_EQ(std::string(e.what()).find("ZUBSIM_RACK is not an absolute path"), 0u) << e.what();
    }
  }
  SetRackVariable("");
}

}  // namespace
