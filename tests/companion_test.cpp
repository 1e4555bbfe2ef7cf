// mz4ao, the command-line companion, in process: its strict numbers, its
// command line against a recording library side by side with the form's
// operations, its formats and record, and whole runs on the simulated rack.
#include "companion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "commands.h"
#include "fakes.h"
#include "linked_calls.h"
#include "module_operations.h"
#include "numbers.h"
#include "operation_table.h"
#include "record.h"
#include "resource.h"
#include "scratch_folder.h"
#include "system.h"

namespace {

using fakes::Log;
using operations::ModuleOperations;
using Args = std::vector<std::string>;

// What one run left behind: the status that companion::Run returned, and everything it wrote to
// its two streams. Most tests compare whole texts, so a line too many fails as surely as a line
// missing.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the command line in this process, building argv as main would get it: the program's name
// first, then the arguments, then a null pointer that argc does not count. The caller keeps the
// library, so several runs may share one library with its log and its preset answers.
Outcome RunCompanion(const Args& args, iolib::IoLibrary& library) {
  std::vector<std::string> storage{"mz4ao"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers go straight into storage's strings, so they are taken once it is complete. Adding
  // another string afterwards could move them all and leave argv dangling.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Fresh streams for each run, so that Text() holds the output of this run alone and a test may
  // call RunCompanion several times on one library.
  fakes::CapturedStream out, err;
  const int status = companion::Run(static_cast<int>(storage.size()), argv.data(), library,
                                    out.stream(), err.stream());
  return {status, out.Text(), err.Text()};
}

// Each run's time, which the test cannot know, as TIME; its form is checked.
std::string Untimed(const std::string& text) {
  // Matches a time with milliseconds and a numeric offset, such as 2026-12-20T14:05:09.250+01:00.
  // A time in another form, say one without milliseconds or one ending in Z, is left as it is, and
  // the comparison with TIME then fails. Static, because the pattern needs compiling only once.
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  return std::regex_replace(text, time, "TIME");
}

// The library calls alone, without the fake dialog's entries.
Log LibraryCalls(const Log& log) {
  Log calls;
  // The calls keep their order. Entries of the dialog, such as those starting with "read ", "set "
  // or "box", carry neither prefix and drop out.
  for (const std::string& entry : log) {
    if (entry.starts_with("uart_") || entry.starts_with("zub_")) calls.push_back(entry);
  }
  return calls;
}

// --- Strict numbers ---------------------------------------------------------------

std::vector<std::pair<int, int>> Ranges(const companion::NumberList& list) {
  // Plain pairs can be compared and printed by the test framework. Order and repeats are kept as
  // parsed, because both are part of what is tested.
  std::vector<std::pair<int, int>> ranges;
  for (const companion::NumberRange& r : list.ranges) ranges.emplace_back(r.first, r.last);
  return ranges;
}

// A list keeps its items in the order typed and does not merge them: "5,0-1,7:7" gives 5 to 5, 0
// to 1 and 7 to 7, and "3,3" gives the same address twice. A single number is a range with equal
// ends. A leading zero does not mean octal: "063" is 63, not 51.
TEST(NumbersTest, ListsAndRangesWithinBounds) {
  const struct {
    const char* text;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {"0", {{0, 0}}},
      {"0-3", {{0, 3}}},
      {"1:3", {{1, 3}}},
      {"1,3,5", {{1, 1}, {3, 3}, {5, 5}}},
      {"5,0-1,7:7", {{5, 5}, {0, 1}, {7, 7}}},
      {"3,3", {{3, 3}, {3, 3}}},
      {"063", {{63, 63}}},
      {"0-63", {{0, 63}}},
  };
  for (const auto& c : cases) {
    const auto parsed = companion::ParseNumberList(c.text, companion::kChannelBounds);
    // The variant holds either the list or the text of a refusal. Stopping here with the case's
    // text keeps std::get below from throwing on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<companion::NumberList>(parsed)) << c.text;
    EXPECT_EQ(Ranges(std::get<companion::NumberList>(parsed)), c.ranges) << c.text;
  }
}

// Which reason is given depends on what the text contains. "-1" has a range separator in it, so it
// is judged as a range, while "+3" and "1.5" are judged as numbers. An out-of-range end is quoted
// alone: "1-8" is refused for its "8". Twenty digits are out of range, not malformed, so digits
// too many for any integer type still get the right reason.
TEST(NumbersTest, AnythingElseIsRefusedWithItsReason) {
  const struct {
    const char* text;
    const companion::Bounds& bounds;
    std::string reason;
  } cases[] = {
      {"", companion::kChannelBounds, "an empty text is no number"},
      {"1.5", companion::kChannelBounds, "\"1.5\" is not a whole decimal number"},
      {"3abc", companion::kSlotBounds, "\"3abc\" is not a whole decimal number"},
      {" 3", companion::kSlotBounds, "\" 3\" is not a whole decimal number"},
      {"3\n", companion::kSlotBounds, "\"3\\n\" is not a whole decimal number"},
      {"+3", companion::kSlotBounds, "\"+3\" is not a whole decimal number"},
      {"-1", companion::kChannelBounds, "\"-1\" is neither a number nor a range a-b or a:b"},
      {"\xD9\xA3", companion::kSlotBounds, "\"\xD9\xA3\" is not a whole decimal number"},  // ٣
      {"0..3", companion::kChannelBounds, "\"0..3\" is not a whole decimal number"},
      {"1-3-5", companion::kChannelBounds, "\"1-3-5\" is neither a number nor a range a-b or a:b"},
      {"1:", companion::kChannelBounds, "\"1:\" is neither a number nor a range a-b or a:b"},
      {"1,", companion::kChannelBounds, "\"1,\" has an empty item"},
      {"1,,2", companion::kChannelBounds, "\"1,,2\" has an empty item"},
      {"3-1", companion::kChannelBounds, "the range \"3-1\" runs backwards"},
      {"64", companion::kChannelBounds, "\"64\" is out of range: channels are 0 to 63"},
      {"0-2147483647", companion::kChannelBounds,
       "\"2147483647\" is out of range: channels are 0 to 63"},
      {"99999999999999999999", companion::kChannelBounds,
       "\"99999999999999999999\" is out of range: channels are 0 to 63"},
      {"0", companion::kSlotBounds, "\"0\" is out of range: slots are 1 to 7"},
      {"1-8", companion::kSlotBounds, "\"8\" is out of range: slots are 1 to 7"},
  };
  for (const auto& c : cases) {
    const auto parsed = companion::ParseNumberList(c.text, c.bounds);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_EQ(std::get<std::string>(parsed), c.reason) << c.text;
  }
  // A single number takes no list.
  EXPECT_EQ(std::get<std::string>(companion::ParseNumber("1,2", companion::kTimeoutBounds)),
            "\"1,2\" is not a whole decimal number");
  // The two sides of the limit: 2147483647, the largest signed 32-bit number, is taken, and one
  // more is refused as out of range. A parser that wrapped around would hand on a negative timeout
  // instead.
  EXPECT_EQ(std::get<std::int32_t>(companion::ParseNumber("2147483647", companion::kTimeoutBounds)),
            2147483647);
  EXPECT_EQ(std::get<std::string>(companion::ParseNumber("2147483648", companion::kTimeoutBounds)),
            "\"2147483648\" is out of range: timeouts are 0 to 2147483647");
}

// --- The command line against a recording library -----------------------------

struct FormCase {
  // The arguments after the program's name. They and the fields below must describe the same run,
  // since the tests hold the output of one against the other.
  Args args;
  // What the form's fields hold for the same run, over its initial texts.
  std::map<unsigned, std::u16string> fields;
  // The operation behind the form's button for this command. AddressOf also goes by it to tell
  // whether the run has a channel.
  void (ModuleOperations::*button)();
};

// The form's button, run on a fake form with the initial texts.
Log FormButtonCalls(const FormCase& c, std::map<std::string, std::int32_t> results, Log& formLog,
                    std::FILE* trace) {
  // Dialog and library write to the same log, so formLog ends up with field reads, texts set,
  // boxes and calls in the order they happened. The caller takes the form's texts from it, while
  // the returned log holds the library calls alone.
  fakes::RecordingLibrary library(formLog);
  library.results = std::move(results);
  fakes::FakeDialog form(formLog);
  // The initial texts go in first and the case's own fields over them. The other way round, the
  // initial texts would overwrite what the case asks for.
  for (const InitialText& initial : kInitialTexts) form.texts[initial.id] = initial.text;
  for (const auto& [id, text] : c.fields) form.texts[id] = text;
  // The form's operation writes the trace of its module query to the stream passed here, which
  // lets the tests compare it with what the companion puts on standard error.
  ModuleOperations ops(form, library, trace);
  (ops.*c.button)();
  return LibraryCalls(formLog);
}

// The address every line of a single run starts with.
std::string AddressOf(const FormCase& c) {
  // The form here serves as a table of texts, filled just as FormButtonCalls fills its own; no
  // operation runs on it and its log is thrown away.
  Log log;
  fakes::FakeDialog form(log);
  for (const InitialText& initial : kInitialTexts) form.texts[initial.id] = initial.text;
  for (const auto& [id, text] : c.fields) form.texts[id] = text;
  // The four watchdog operations address a whole module, so their lines name the slot alone. Reset
  // on slot 3 gives "slot 3: ", where a read of an output gives "slot 3 channel 1: ".
  const bool channel = c.button != &ModuleOperations::ConfigureWatchdog &&
                       c.button != &ModuleOperations::GetWatchdogConfig &&
                       c.button != &ModuleOperations::ResetWatchdog &&
                       c.button != &ModuleOperations::RefreshWatchdog;
  // The number comes from the form's field, not from the argument. A slot typed as
  // 00000000000000000005 is therefore expected in the output as "slot 5".
  std::string address = "slot " + fakes::Narrow(form.texts[IDC_SLOT]);
  if (channel) address += " channel " + fakes::Narrow(form.texts[IDC_CHANNEL]);
  return address + ": ";
}

// One table for three tests: the calls made, the errors shown and the dry run. An empty field map
// means that the form's initial texts already describe the run. The commands that change the
// module still spell out every field they read, even where it equals the initial text, because the
// companion refuses them otherwise.
const FormCase kFormCases[] = {
    {{"write-ao", "--slot", "3", "--total-channels", "4", "--channel", "1", "--value", "3.5"},
     {},
     &ModuleOperations::WriteOutput},
    {{"clear", "--slot=3", "--total-channels=4", "--channel=1"},
     {},
     &ModuleOperations::ClearOutput},
    {{"read-ao"}, {}, &ModuleOperations::ReadOutput},
    {{"config-wdt", "--slot", "3", "--timeout", "40"},
     {{IDC_WDT_TIMEOUT, u"40"}},
     &ModuleOperations::ConfigureWatchdog},
    {{"get-wdt-config"}, {}, &ModuleOperations::GetWatchdogConfig},
    {{"reset-wdt", "--slot", "3"}, {}, &ModuleOperations::ResetWatchdog},
    {{"refresh-wdt", "--slot", "3"}, {}, &ModuleOperations::RefreshWatchdog},
    {{"read-poweron"}, {}, &ModuleOperations::ReadPowerOnValue},
    {{"write-poweron", "--slot", "3", "--total-channels", "4", "--channel", "1", "--value", "3.5"},
     {},
     &ModuleOperations::WritePowerOnValue},
    {{"read-safe"}, {}, &ModuleOperations::ReadSafeValue},
    {{"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "1", "--value", "3.5"},
     {},
     &ModuleOperations::WriteSafeValue},
    // Every field given, in any order; a value text as typed into the form.
    {{"write-safe", "--slot", "5", "--total-channels", "8", "--channel=2", "--value", " -2.5e-1\n"},
     {{IDC_SLOT, u"5"},
      {IDC_TOTAL_CHANNELS, u"8"},
      {IDC_CHANNEL, u"2"},
      {IDC_AO_VALUE, u" -2.5e-1\n"}},
     &ModuleOperations::WriteSafeValue},
    {{"--value", "12.75", "write-poweron", "--channel", "3", "--slot", "1", "--total-channels",
      "8"},
     {{IDC_AO_VALUE, u"12.75"}, {IDC_SLOT, u"1"}, {IDC_TOTAL_CHANNELS, u"8"}, {IDC_CHANNEL, u"3"}},
     &ModuleOperations::WritePowerOnValue},
    {{"config-wdt", "--slot", "7", "--timeout", "2147483647"},
     {{IDC_SLOT, u"7"}, {IDC_WDT_TIMEOUT, u"2147483647"}},
     &ModuleOperations::ConfigureWatchdog},
    // Leading zeros are digits too; past the form's 19 characters the number is still read.
    {{"read-poweron", "--slot", "00000000000000000005", "--total-channels", "064"},
     {{IDC_SLOT, u"5"}, {IDC_TOTAL_CHANNELS, u"64"}},
     &ModuleOperations::ReadPowerOnValue},
};

// The form's calls as the companion makes them: it hands each read a cell that no value
// fills, where the form hands 0.0, to see whether the library filled it.
Log WithPresetCells(Log calls) {
  // The closing bracket belongs to the pattern, so just a cell of exactly 0 at the end of a call
  // is rewritten, all seven characters of it. Calls without a cell, such as a write or uart_Open,
  // pass through unchanged.
  for (std::string& call : calls) {
    if (const std::size_t at = call.find("cell=0)"); at != std::string::npos)
      call.replace(at, 7, "cell=nan)");
  }
  return calls;
}

// The form's own operation supplies the expected values, so nothing is written out by hand: its
// calls must equal the companion's log, the texts it sets become standard output, and its trace
// becomes standard error.
TEST(CompanionCallsTest, SameLibraryCallsAsTheFormsButton) {
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log formLog;
    fakes::CapturedStream trace;
    const Log formCalls = FormButtonCalls(c, {}, formLog, trace.stream());

    // Each text the form puts into a field, one line each after the address;
    // the module query's trace, byte for byte, on standard error.
    std::string expectedOut;
    // An entry for a text put into a field starts with "set ", then has the field's number and the
    // text in quotes. Commands that set no field leave expectedOut empty, and the companion must
    // then print nothing.
    for (const std::string& entry : formLog) {
      if (const std::size_t at = entry.find(" \"");
          entry.starts_with("set ") && at != std::string::npos) {
        // The form shows the timeout as a bare number in its own field. On a command line nothing
        // says what the number is, so the companion puts a label in front, and the expected line
        // needs it too.
        const bool timeout = entry.starts_with("set " + std::to_string(IDC_WDT_TIMEOUT) + " ");
        expectedOut += AddressOf(c) + (timeout ? "Get WDT Config: " : "") +
                       entry.substr(at + 2, entry.size() - at - 3) + "\n";
      }
    }

    // A log of its own, with no dialog writing to it, so it can be compared whole, without
    // LibraryCalls. Any extra call the companion made would show up here.
    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(log, WithPresetCells(formCalls));
    EXPECT_EQ(outcome.out, expectedOut);
    EXPECT_EQ(outcome.err, trace.Text());
    EXPECT_EQ(outcome.status, 0);
  }
}

// With every call failing, each box the form shows is one line on standard
// error, after the address, and the status is 1.
TEST(CompanionCallsTest, FormsBoxesGoToStandardErrorWithStatusOne) {
  // Each listed call answers 0, the library's sign of failure. uart_Open and uart_Close are not in
  // the list, so a run still gets its port and goes on to the call that is meant to fail.
  std::map<std::string, std::int32_t> failing;
  for (const char* name : {"uart_SendCmdExt", "zub_WriteAO", "zub_ReadAO", "zub_SetModuleWDTConfig",
                           "zub_GetModuleWDTConfig", "zub_ResetModuleWDT", "zub_RefreshModuleWDT",
                           "zub_ReadModulePowerOnValueAO", "zub_WriteModulePowerOnValueAO",
                           "zub_ReadModuleSafeValueAO", "zub_WriteModuleSafeValueAO"}) {
    failing[name] = 0;
  }
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log formLog;
    fakes::CapturedStream trace;
    const Log formCalls = FormButtonCalls(c, failing, formLog, trace.stream());
    // Each names the last call that answered 0.
    std::string failed;
    // A later match replaces an earlier one. Where an operation makes two calls that fail, such as
    // a module query followed by a read, the name left at the end is that of the second.
    for (const std::string& call : formCalls) {
      if (failing.count(call.substr(0, call.find('('))) != 0)
        failed = call.substr(0, call.find('('));
    }
    // The trace comes first and the box's line after it, because the query is made before the
    // operation can report its result.
    std::string expectedErr = trace.Text();
    for (const std::string& entry : formLog) {
      // The box's text is the last part of the entry and ends in a quote. With at on the blank
      // before text=, seven characters lead up to the text, and one closing quote is left off:
      // from box text="E" at is 3, and one character from position 10 on gives E.
      if (const std::size_t at = entry.find(" text=\"");
          entry.starts_with("box") && at != std::string::npos) {
        expectedErr += "mz4ao: " + AddressOf(c) + entry.substr(at + 7, entry.size() - at - 8) +
                       " (" + failed + " returned 0)\n";
      }
    }

    Log log;
    fakes::RecordingLibrary library(log);
    library.results = failing;
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(log, WithPresetCells(formCalls));
    // A failed run has no value to show, so standard output stays empty and the whole story is on
    // standard error.
    EXPECT_EQ(outcome.status, companion::kExitRunFailed);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, expectedErr);
  }
}

// Any non-zero result is success: the maker's library need not answer 1.
TEST(CompanionCallsTest, AnyNonZeroResultIsSuccess) {
  // Comparing with 1, or testing for more than 0, would turn these answers into errors: -7 from
  // the write and 2 from the read both have to end in status 0.
  Log log;
  fakes::RecordingLibrary library(log);
  library.results = {{"zub_WriteAO", -7}, {"zub_ReadAO", 2}};
  EXPECT_EQ(RunCompanion({"write-ao", "--slot", "3", "--total-channels", "4", "--channel", "1",
                          "--value", "1"},
                         library)
                .status,
            0);
  EXPECT_EQ(RunCompanion({"read-ao"}, library).status, 0);
}

// Each line where the form would show it, every one named by its address:
// fields on standard output, boxes and the module query's trace on standard error.
TEST(CompanionOutputTest, WhatTheFormShowsGoesToTheRightStream) {
  // How a pointer is printed differs between platforms, so the first line of the trace is made
  // from the handle that the fake library gives out and not written down as text.
  const std::string handleLine = fakes::PrintedPointer(fakes::kOpenedHandle) + "\r\n";
  // Lacks the slot and the channel on purpose. Each case adds its own, and without them the
  // companion would refuse the write.
  const Args write = {"write-ao", "--total-channels", "4", "--value", "1"};
  // Takes the base arguments by value, so that adding to them leaves the shared line as it was for
  // the next case.
  auto with = [](Args args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  const struct {
    Args args;
    std::string reply;
    // Names the one call that answers 0; an empty text means that none fails.
    const char* failingCall;
    std::string out;
    std::string err;
  } cases[] = {
      {{"read-ao"}, "", "", "slot 3 channel 1: Read AO: 42.0000\n", ""},
      {{"read-safe", "--channel", "2"},
       "",
       "",
       "slot 3 channel 2: Read Safe ValueAO: 42.0000\n",
       ""},
      {{"get-wdt-config"}, "", "", "slot 3: Get WDT Config: 4000000000\n", ""},
      {with(write, {"--slot", "3", "--channel", "1"}), "", "", "", ""},
      {with(write, {"--slot", "3", "--channel", "1"}), "", "zub_WriteAO", "",
       "mz4ao: slot 3 channel 1: Write AO error (zub_WriteAO returned 0)\n"},
      {{"read-poweron"},
       "!00QB484",
       "",
       "slot 3 channel 1: Read PowerOn ValueAO: 42.0000\n",
       handleLine + "$00M\r\n!00QB484\r\n"},
      // The notice's line breaks become one blank, so it stays one line.
      {{"read-poweron"},
       "!00QB482",
       "",
       "",
       handleLine + "$00M\r\n!00QB482\r\nmz4ao: slot 3 channel 1: Your module is QB482(W). The "
                    "module do not support Read_AO_Power_On function\n"},
      {with(write, {"--slot", "1,3", "--channel", "2"}), "", "zub_WriteAO", "",
       "mz4ao: slot 1 channel 2: Write AO error (zub_WriteAO returned 0)\n"
       "mz4ao: slot 3 channel 2: Write AO error (zub_WriteAO returned 0)\n"},
      // The watchdog commands run once per slot.
      {{"get-wdt-config", "--slot", "1-2"},
       "",
       "",
       "slot 1: Get WDT Config: 4000000000\nslot 2: Get WDT Config: 4000000000\n",
       ""},
      {{"reset-wdt", "--slot", "6:7"},
       "",
       "zub_ResetModuleWDT",
       "",
       "mz4ao: slot 6: Reset Module WDT error (zub_ResetModuleWDT returned 0)\n"
       "mz4ao: slot 7: Reset Module WDT error (zub_ResetModuleWDT returned 0)\n"},
      // -q: one line per address, the value alone as the machine formats write it, and an
      // empty line for a failed run, whose error goes where it ever goes.
      {{"read-ao", "-q", "--channel", "0-1"}, "", "", "42.0\n42.0\n", ""},
      {{"get-wdt-config", "--quiet"}, "", "", "4000000000\n", ""},
      {with(write, {"-q", "--slot", "3", "--channel", "1"}), "", "", "1.0\n", ""},
      {with(write, {"-q", "--slot", "3", "--channel", "1"}), "", "zub_WriteAO", "\n",
       "mz4ao: slot 3 channel 1: Write AO error (zub_WriteAO returned 0)\n"},
      {{"read-safe", "-q"},
       "",
       "zub_ReadModuleSafeValueAO",
       "\n",
       "mz4ao: slot 3 channel 1: Read Safe ValueAO error (zub_ReadModuleSafeValueAO returned 0)\n"},
      {{"read-ao", "-q", "--slot", "3,5,1"},
       "",
       "zub_ReadAO",
       "\n\n\n",
       "mz4ao: slot 3 channel 1: Read AO error (zub_ReadAO returned 0)\n"
       "mz4ao: slot 5 channel 1: Read AO error (zub_ReadAO returned 0)\n"
       "mz4ao: slot 1 channel 1: Read AO error (zub_ReadAO returned 0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    library.cellValue = 42.0f;
    // Larger than any signed 32-bit number. Handled as a signed value it would be printed as
    // -294967296, so the expected 4000000000 also checks that the timeout stays unsigned all the
    // way.
    library.watchdogTimeout = 4000000000u;
    library.replyBytes = c.reply;
    if (*c.failingCall != '\0') library.results[c.failingCall] = 0;
    const Outcome outcome = RunCompanion(c.args, library);
    // The expected status follows from the expected error text. An empty text, or one ending in
    // the trace's CR LF, belongs to a run that succeeded. The companion's own error lines end in a
    // plain line feed and mean status 1, as with the QB482 notice that follows its trace.
    EXPECT_EQ(outcome.status, c.err.empty() || c.err.ends_with("\r\n") ? 0 : 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// Slots form the outer loop and channels the inner one, both in the order typed: 5,1 with 2:3
// gives 5/2, 5/3, 1/2, 1/3. Nothing is sorted, so an operator's order is the order in which the
// module sees the calls.
TEST(CompanionListTest, RunsOncePerAddressInOrderEachWithItsOwnPort) {
  Log log;
  fakes::RecordingLibrary library(log);
  library.cellValue = 1.5f;
  const Outcome outcome = RunCompanion(
      {"read-safe", "--slot", "5,1", "--channel", "2:3", "--total-channels", "8"}, library);
  EXPECT_EQ(outcome.status, 0);
  // Four addresses with three calls each make twelve entries. The port is closed before the next
  // address opens it again, so a run that stops between two addresses leaves no port open.
  EXPECT_EQ(log, (Log{
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,5,2,8,cell=nan)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,5,3,8,cell=nan)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,1,2,8,cell=nan)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,1,3,8,cell=nan)",
                     "uart_Close(port)",
                 }));
  EXPECT_EQ(outcome.out,
            "slot 5 channel 2: Read Safe ValueAO: 1.5000\n"
            "slot 5 channel 3: Read Safe ValueAO: 1.5000\n"
            "slot 1 channel 2: Read Safe ValueAO: 1.5000\n"
            "slot 1 channel 3: Read Safe ValueAO: 1.5000\n");
  EXPECT_EQ(outcome.err, "");
}

// --- The machine-readable formats (parsed by a real parser in companion_cli) ----

TEST(CompanionFormatTest, CsvAndJsonLines) {
  // Two channels, so each case yields two rows, and a header printed once per address instead of
  // once per run would show.
  const Args address = {"--slot", "3", "--total-channels", "4", "--channel", "0,1"};
  // The shared address goes in right after the command name, which must therefore be the first
  // argument of every case that uses this.
  auto with = [&address](std::initializer_list<std::string> args) {
    Args all(args);
    all.insert(all.begin() + 1, address.begin(), address.end());
    return all;
  };
  // What has no value is empty in csv and null in json, so a missing value cannot be taken for 0.
  // A failed write still shows the value that was to be written, -10.0 here, while a failed read
  // shows none.
  const struct {
    Args args;
    const char* failingCall;
    std::string out;
  } cases[] = {
      {with({"read-ao", "--format", "csv"}), "",
       "command,slot,channel,value,timeout,result,message,total_channels,call,time\n"
       "read-ao,3,0,0.1,,ok,Read AO: 0.1000,4,,TIME\n"
       "read-ao,3,1,0.1,,ok,Read AO: 0.1000,4,,TIME\n"},
      {with({"write-safe", "--value", "-10", "--format=csv"}), "zub_WriteModuleSafeValueAO",
       "command,slot,channel,value,timeout,result,message,total_channels,call,time\n"
       "write-safe,3,0,-10.0,,failed,Write Safe ValueAO error,4,zub_WriteModuleSafeValueAO,TIME\n"
       "write-safe,3,1,-10.0,,failed,Write Safe ValueAO error,4,zub_WriteModuleSafeValueAO,TIME\n"},
      {{"config-wdt", "--slot", "1", "--timeout", "40", "--format", "csv"},
       "",
       "command,slot,channel,value,timeout,result,message,total_channels,call,time\n"
       "config-wdt,1,,,40,ok,,,,TIME\n"},
      {with({"read-ao", "--format", "json"}), "zub_ReadAO",
       R"({"command":"read-ao","slot":3,"channel":0,"value":null,"timeout":null,"result":"failed","message":"Read AO error","total_channels":4,"call":"zub_ReadAO","time":"TIME"})"
       "\n"
       R"({"command":"read-ao","slot":3,"channel":1,"value":null,"timeout":null,"result":"failed","message":"Read AO error","total_channels":4,"call":"zub_ReadAO","time":"TIME"})"
       "\n"},
      // The shortest text that reads back as the same float: 0.1, not 0.10000000149011612.
      {with({"read-ao", "--format", "json"}), "",
       R"({"command":"read-ao","slot":3,"channel":0,"value":0.1,"timeout":null,"result":"ok","message":"Read AO: 0.1000","total_channels":4,"call":"","time":"TIME"})"
       "\n"
       R"({"command":"read-ao","slot":3,"channel":1,"value":0.1,"timeout":null,"result":"ok","message":"Read AO: 0.1000","total_channels":4,"call":"","time":"TIME"})"
       "\n"},
      {{"get-wdt-config", "--slot", "2", "--format", "json"},
       "",
       R"({"command":"get-wdt-config","slot":2,"channel":null,"value":null,"timeout":4000000000,"result":"ok","message":"Get WDT Config: 4000000000","total_channels":null,"call":"","time":"TIME"})"
       "\n"},
      {{"write-ao", "--slot", "2", "--total-channels", "4", "--channel", "3", "--value", "3",
        "--format", "json"},
       "",
       R"({"command":"write-ao","slot":2,"channel":3,"value":3.0,"timeout":null,"result":"ok","message":"","total_channels":4,"call":"","time":"TIME"})"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    library.cellValue = 0.1f;
    library.watchdogTimeout = 4000000000u;
    if (*c.failingCall != '\0') library.results[c.failingCall] = 0;
    const Outcome outcome = RunCompanion(c.args, library);
    // The whole text is compared, with just the times replaced. Column order, the header and the
    // quoting are thus fixed for any script that reads these formats.
    EXPECT_EQ(Untimed(outcome.out), c.out);
    EXPECT_EQ(outcome.status, *c.failingCall == '\0' ? 0 : 1);
  }
}

// A comma, a quote, a line feed or a carriage return forces quotes around a field, and a quote
// inside is doubled. Everything else, the empty field and a blank included, is written as it
// stands.
TEST(CompanionFormatTest, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string field, written;
  } cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : cases) {
    std::string line;
    // The function appends to the line it is given and adds no separator of its own, which is why
    // an empty line shows exactly what it writes for one field.
    companion::AppendCsvField(line, c.field);
    EXPECT_EQ(line, c.written) << c.field;
  }
}

// A value in every output but the form's own lines: the shortest text that
// reads back as the same float, always with a decimal point.
TEST(CompanionFormatTest, NumbersAlwaysHaveADecimalPoint) {
  // Among the edge cases, minus zero keeps its sign, a small number is written out as 0.00001
  // without an exponent, and a whole number gets ".0". 12345678 lies below 2 to the power of 24,
  // so a float holds it exactly and no digit of it may change.
  const std::pair<float, std::string> cases[] = {
      {3.5f, "3.5"},
      {-10.0f, "-10.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {1e-5f, "0.00001"},
      {12345678.0f, "12345678.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(companion::NumberText(value), text);
}

// --- --dry-run: what would be called, and nothing called ------------------------

TEST(CompanionDryRunTest, EveryCommandCallsNothingAndListsItsCalls) {
  // The calls of the form's button are the reference here as well, so a dry run that lists a call
  // too many, too few or out of order is caught for each command of the table.
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log formLog;
    fakes::CapturedStream trace;
    const Log formCalls = FormButtonCalls(c, {}, formLog, trace.stream());

    Args args = c.args;
    args.push_back("--dry-run");
    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(args, library);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(outcome.status, 0);
    // The module query's trace is missing as well: nothing was sent to the module, so there is no
    // exchange to show.
    EXPECT_EQ(outcome.err, "");
    // One line per call the button makes, each after the address, in order.
    std::istringstream lines(outcome.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      // Since count goes up after each pass, it is the index of the current line. This check has
      // to stop the test before formCalls is read past its end, should the dry run list more calls
      // than the button makes.
      ASSERT_LT(count, formCalls.size()) << line;
      const std::string prefix = AddressOf(c) + "would call ";
      ASSERT_TRUE(line.starts_with(prefix)) << line;
      // The name alone is compared, since the arguments are spelled differently: the recording
      // library writes port,3 where the dry run writes port, slot 3.
      const std::string name = formCalls[count].substr(0, formCalls[count].find('('));
      EXPECT_TRUE(line.substr(prefix.size()).starts_with(name + "(")) << line;
    }
    // The loop catches lines too many; this catches lines too few, including no line at all.
    EXPECT_EQ(count, formCalls.size()) << outcome.out;
  }
}

TEST(CompanionDryRunTest, ShowsTheArgumentsItWouldSend) {
  // The two formats list the same kind of calls differently. In json a run stays one object, with
  // its calls joined by "; " in the message; as text each call has a line of its own. The value
  // typed as -2.5e-1 appears as -0.25, the number that would be sent and not the text that was
  // typed.
  Log log;
  fakes::RecordingLibrary library(log);
  const Outcome outcome =
      RunCompanion({"write-poweron", "--slot", "2", "--total-channels", "8", "--channel", "7",
                    "--value", "-2.5e-1", "--dry-run", "--format", "json"},
                   library);
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(
      Untimed(outcome.out),
      R"j({"command":"write-poweron","slot":2,"channel":7,"value":-0.25,"timeout":null,"result":"ok","message":"uart_Open(\"\"); zub_WriteModulePowerOnValueAO(port, slot 2, channel 7, total channels 8, value -0.25); uart_Close(port)","total_channels":8,"call":"","time":"TIME"})j"
      "\n");
  EXPECT_EQ(
      RunCompanion({"config-wdt", "--slot", "4", "--timeout", "15", "--dry-run"}, library).out,
      "slot 4: would call uart_Open(\"\")\n"
      "slot 4: would call zub_SetModuleWDTConfig(port, slot 4, 1, timeout 15, 0)\n"
      "slot 4: would call uart_Close(port)\n");
  // The log is shared by both dry runs and must still be empty after the second.
  EXPECT_EQ(log, Log{});
}

// --- Ctrl-C, SIGTERM, SIGHUP: the run stops after the current address -------------

TEST(CompanionInterruptTest, StopsAfterTheCurrentAddressWithItsPortClosed) {
  // Each kind of stop has a status of its own, following the shell's custom of 128 plus the
  // signal's number: 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
  const struct {
    int stop;
    int status;
    std::string said;
  } cases[] = {
      {companion::kStopInterrupt, 130, "interrupted"},
      {companion::kStopTerminate, 143, "terminated"},
      {companion::kStopHangUp, 129, "hung up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    Log log;
    fakes::RecordingLibrary recording(log);
    recording.results["zub_ReadAO"] = 0;  // every read fails, so the summary counts them
    // The stop comes during the read at channel 2.
    recording.onCall = [&c](const iolib::Call& call) {
      // Asking for the stop from inside the call imitates a signal that arrives while the library
      // is busy. The read at channel 2 must still finish, report its failure and close its port
      // before the run ends.
      if (call.kind == iolib::CallKind::ReadValue && call.channel == 2)
        companion::RequestStop(c.stop);
    };
    const Outcome outcome = RunCompanion(
        {"read-ao", "--slot", "1", "--total-channels", "8", "--channel", "0-7"}, recording);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(log.size(), 9u);  // channels 0, 1 and 2, each opened, read and closed
    EXPECT_EQ(log.back(), "uart_Close(port)");
    // The lines for channels 0 and 1 come before these, so the end alone is compared. The summary
    // counts the address during which the stop came as done: 3 of 8.
    EXPECT_TRUE(
        outcome.err.ends_with("mz4ao: slot 1 channel 2: Read AO error (zub_ReadAO returned 0)\n"
                              "mz4ao: " +
                              c.said + ": 3 of 8 runs done, 3 failed; the port is closed\n"))
        << outcome.err;

    // The next run starts afresh.
    log.clear();
    // A stop left pending from the first run would end this one early or give it a signal's
    // status. Both channels are read instead, three calls each, and the status is a plain 1
    // because zub_ReadAO still answers 0. Channel 2 is not in the range, so the hook asks for no
    // further stop.
    EXPECT_EQ(RunCompanion({"read-ao", "--channel", "0:1"}, recording).status, 1);
    EXPECT_EQ(log.size(), 6u);
  }
}

#ifndef _WIN32
// SIGHUP from a terminal that has gone: standard output can no longer be written, and the
// status still says what stopped the run.
TEST(CompanionInterruptTest, AHangUpKeepsItsStatusWhenTheOutputIsLost) {
  Log log;
  fakes::RecordingLibrary recording(log);
  recording.onCall = [](const iolib::Call& call) {
    if (call.kind == iolib::CallKind::ReadValue) companion::RequestStop(companion::kStopHangUp);
  };
  // The device can be opened for writing, but what is written to it fails for lack of space, which
  // gives a lost output without needing a real terminal.
  std::FILE* gone = std::fopen("/dev/full", "w");
  ASSERT_NE(gone, nullptr);
  fakes::CapturedStream err;
  // Run is called directly here, because RunCompanion would supply a working stream for the
  // output. The strings are kept in an array of their own, since argv needs pointers to characters
  // that may be changed.
  std::string arguments[] = {"mz4ao", "read-ao", "--channel", "0-3"};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data(), nullptr};
  // Losing the output is a failure too, but the status must name what ended the run. kStopHangUp
  // serves as the expected status itself; the test above fixes it at 129.
  EXPECT_EQ(companion::Run(4, argv, recording, gone, err.stream()), companion::kStopHangUp);
  std::fclose(gone);
  // Standard error still works, so the summary must arrive there. The first read asks for the
  // stop, hence one run of four.
  EXPECT_NE(err.Text().find("mz4ao: hung up: 1 of 4 runs done"), std::string::npos) << err.Text();
}
#endif

// --- --log: the commissioning record ----------------------------------------------

class CompanionRecordTest : public testing::Test {
 protected:
  // A random number in the name keeps test processes that run at the same time out of each other's
  // records. The member has to stay above file, which is built from it.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("mz4ao-record-" + std::to_string(std::random_device{}()));
  std::filesystem::path file = folder / "record.csv";
  // Makes the folder but not the record, so the first run with --log has to create the file and
  // write its header.
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::vector<std::string> Lines() const {
    // Opened as binary so that every platform shows the bytes as they are and the CR is removed
    // below in one place.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with('\r')) line.pop_back();  // Windows ends the record's lines in CR LF
      lines.push_back(line);
    }
    return lines;
  }
};

// Two runs write to one file, the first with failing writes and the second with a change that
// succeeds. The second must add to what is there and not start the record anew.
TEST_F(CompanionRecordTest, OneLinePerRunAppendedAfterTheHeader) {
  Log log;
  fakes::RecordingLibrary library(log);
  library.results["zub_WriteAO"] = 0;
  const std::string path = file.string();
  EXPECT_EQ(RunCompanion({"write-ao", "--slot", "3", "--total-channels", "4", "--channel", "0,1",
                          "--value", "2.5", "--log", path},
                         library)
                .status,
            1);
  library.results.clear();
  EXPECT_EQ(
      RunCompanion({"config-wdt", "--slot", "1", "--timeout", "40", "--log", path}, library).status,
      0);
  const std::vector<std::string> lines = Lines();
  // The header, two lines for each of the two writes and two for the watchdog change make 1 + 4 +
  // 2 = 7. A second header, or a file started afresh, would give another count.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], companion::kRecordHeader);
  // After time, user, host and library. Each change is begun before its call.
  const std::string begun = ",begun," + std::string(companion::kBegunMessage);
  // Skips the four leading fields, which depend on the time and the machine: each pass moves to
  // just after the next comma. For "t,u,h,l,clear" the positions are 2, 4, 6 and 8, and "clear" is
  // left. This relies on none of the four containing a comma.
  auto tail = [](const std::string& line) {
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) at = line.find(',', at) + 1;
    return line.substr(at);
  };
  // The begun line comes before the result even though the write fails. If the program dies during
  // the call, the record still says which change was under way.
  EXPECT_EQ(tail(lines[1]), "write-ao,3,0,2.5," + begun);
  EXPECT_EQ(tail(lines[2]), "write-ao,3,0,2.5,,failed,Write AO error");
  EXPECT_EQ(tail(lines[3]), "write-ao,3,1,2.5," + begun);
  EXPECT_EQ(tail(lines[4]), "write-ao,3,1,2.5,,failed,Write AO error");
  EXPECT_EQ(tail(lines[5]), "config-wdt,1,,,40" + begun);
  EXPECT_EQ(tail(lines[6]), "config-wdt,1,,,40,ok,");
  // The time carries its offset: 2026-12-20T14:05:09+01:00.
  EXPECT_EQ(lines[6].find(','), 25u);
  EXPECT_EQ(lines[6][10], 'T');
  EXPECT_TRUE(lines[6][19] == '+' || lines[6][19] == '-') << lines[6];
  EXPECT_EQ(lines[6][22], ':');
}

// The record is opened before the first call, and a missing parent folder is not created. A change
// that could not be recorded is thus not made either. The status is 1 and not 2, because the
// command line itself was well formed.
TEST_F(CompanionRecordTest, ARunThatCannotKeepItsRecordCallsNothing) {
  Log log;
  fakes::RecordingLibrary library(log);
  const Outcome outcome =
      RunCompanion({"read-ao", "--log", (folder / "missing" / "record.csv").string()}, library);
  EXPECT_EQ(outcome.status, companion::kExitRunFailed);
  EXPECT_EQ(log, Log{});
  EXPECT_TRUE(outcome.err.starts_with("mz4ao: cannot keep the record in ")) << outcome.err;
  // A dry run keeps none.
  EXPECT_EQ(RunCompanion({"read-ao", "--dry-run", "--log", file.string()}, library).status, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// --- Usage errors: status 2, one line why, the usage, and no library call ------

TEST(CompanionUsageTest, MalformedCommandLinesMakeNoLibraryCall) {
  // A complete write except for its value. The cases that add to it can be refused for what they
  // add and not for a missing field.
  const Args write = {"write-ao", "--slot", "3", "--total-channels", "4", "--channel", "1"};
  auto with = [&write](std::initializer_list<std::string> more) {
    Args args = write;
    args.insert(args.end(), more);
    return args;
  };
  // The reason is the text after "mz4ao: " on the first line of standard error. It must match in
  // full, so these cases fix the wording, and which of several possible complaints comes first.
  const struct {
    Args args;
    std::string reason;
  } cases[] = {
      {{}, "no command given"},
      {{"--slot", "3"}, "no command given"},
      {{"read"}, "unknown command \"read\""},
      {{"READ-AO"}, "unknown command \"READ-AO\""},
      {{"read-ao", "--bogus"}, "unknown option '--bogus'"},
      {{"read-ao", "-x"}, "unknown option '-x'"},
      {{"read-ao", "--t=3"}, "option '--t' is ambiguous: --total-channels, --timeout, --tolerance"},
      {{"read-ao", "--slot"}, "--slot needs a slot list"},
      {{"read-ao", "--help=yes"}, "option '--help' takes no argument"},
      {{"read-ao", "--dry-run=no"}, "option '--dry-run' takes no argument"},
      // Strict numbers: what the form would read leniently is refused here.
      {{"read-ao", "--channel", "1:3:5"},
       "--channel: \"1:3:5\" is neither a number nor a range a-b or a:b"},
      {{"read-ao", "--channel", "0..3"}, "--channel: \"0..3\" is not a whole decimal number"},
      {{"read-ao", "--channel", ""}, "--channel: an empty text is no number"},
      {{"read-ao", "--channel", "64"}, "--channel: \"64\" is out of range: channels are 0 to 63"},
      {{"read-ao", "--channel", "0-2147483647"},
       "--channel: \"2147483647\" is out of range: channels are 0 to 63"},
      {{"read-ao", "--slot", "8"}, "--slot: \"8\" is out of range: slots are 1 to 7"},
      {{"read-ao", "--slot", "-1"}, "--slot: \"-1\" is neither a number nor a range a-b or a:b"},
      {{"read-ao", "--slot", " 3"}, "--slot: \" 3\" is not a whole decimal number"},
      {{"read-ao", "--total-channels", "0"},
       "--total-channels: \"0\" is out of range: total channels are 1 to 64"},
      {{"read-ao", "--total-channels", "4,8"},
       "--total-channels: \"4,8\" is not a whole decimal number"},
      {{"config-wdt", "--slot", "3", "--timeout", "4.5"},
       "--timeout: \"4.5\" is not a whole decimal number"},
      {{"config-wdt", "--slot", "3", "--timeout", "4s"},
       "--timeout: \"4s\" is not a whole decimal number"},
      {{"config-wdt", "--slot", "3", "--timeout", "-1"},
       "--timeout: \"-1\" is not a whole decimal number"},
      {with({"--value", "3,5"}),
       "\"3,5\" is not a valid AO value. Type a decimal number such as 3.5 or -10."},
      {with({"--value", ""}),
       "\"\" is not a valid AO value. Type a decimal number such as 3.5 or -10."},
      // Checked even where the command ignores the field.
      {{"reset-wdt", "--slot", "3", "--channel", "1,,2"}, "--channel: \"1,,2\" has an empty item"},
      // An option the command does not read.
      {{"read-ao", "--value", "9"}, "read-ao does not read --value"},
      {{"clear", "--slot", "3", "--total-channels", "4", "--channel", "1", "--value", "0"},
       "clear does not read --value"},
      {{"get-wdt-config", "--channel", "1"}, "get-wdt-config does not read --channel"},
      {{"reset-wdt", "--slot", "3", "--total-channels", "4"},
       "reset-wdt does not read --total-channels"},
      {{"read-safe", "--timeout", "40"}, "read-safe does not read --timeout"},
      {{"--format", "xml", "read-ao"}, "--format: \"xml\" is none of text, csv, json, plan"},
      {{"read-ao", "-q", "--format", "json"},
       "-q prints the value alone and takes no --format json"},
      {{"read-ao", "--log", ""}, "--log: an empty text names no file"},
      {{"read-ao", "write-ao"}, "unexpected argument 'write-ao'"},
      {{"--dry-run", "check-library"}, "check-library comes first, with its PATH alone"},
      {{"read-ao", "--", "3"}, "unexpected argument '3'"},
      {{"--", "read-ao", "extra"}, "unexpected argument 'extra'"},
      // Verifying, plans and polling, where they do not belong.
      {{"reset-wdt", "--slot", "3", "--verify"}, "reset-wdt does not read --verify"},
      {with({"--value", "1", "--no-verify"}), "write-ao does not read --no-verify"},
      {with({"--value", "1", "--tolerance", "0.1"}),
       "--tolerance goes with --verify, apply or compare"},
      {with({"--value", "1", "--verify", "--tolerance", "-1"}),
       "--tolerance: \"-1\" is not a decimal number of 0 or more"},
      {with({"--value", "1", "--verify", "--tolerance", "1e-3"}),
       "--tolerance: \"1e-3\" is not a decimal number of 0 or more"},
      {with({"--value", "1", "--watch", "1"}), "write-ao does not read --watch"},
      {{"read-ao", "--watch", "0.05"},
       "--watch: \"0.05\" is not a number of seconds from 0.1 to 86400"},
      {{"read-ao", "--watch", "1.2.3"}, "--watch: \"1.2.3\" is not a decimal number of 0 or more"},
      {{"read-ao", "--count", "3"}, "--count goes with --watch"},
      {{"read-ao", "--watch", "1", "--count", "0"},
       "--count: \"0\" is out of range: counts are 1 to 2147483647"},
      {{"read-ao", "--format", "plan"},
       "--format plan writes what read-safe, read-poweron or get-wdt-config read from the "
       "module's memory, and read-ao reads none of it"},
      {{"read-safe", "--format", "plan", "--dry-run"},
       "--format plan needs values that --dry-run never reads"},
      {{"read-safe", "--format", "plan", "--watch", "1"},
       "--format plan writes one backup, without --watch"},
      // An error anywhere wins over --help.
      {{"--help", "--slot", "1-"}, "--slot: \"1-\" is neither a number nor a range a-b or a:b"},
      // An option means what it says, once: given twice, whatever its spelling, it is refused.
      {with({"--value", "1", "--value", "2"}), "--value is given twice"},
      {{"write-ao", "--slot", "3", "--slot", "5", "--total-channels", "4", "--channel", "1",
        "--value", "1"},
       "--slot is given twice"},
      {with({"--channel=2", "--value", "1"}), "--channel is given twice"},
      {{"read-ao", "--tot=4", "--total-channels", "4"}, "--total-channels is given twice"},
      {{"read-ao", "-q", "--quiet"}, "--quiet is given twice"},
      {{"read-ao", "--dry-run", "--dry-run"}, "--dry-run is given twice"},
      {{"read-ao", "--format", "csv", "--format", "csv"}, "--format is given twice"},
      {{"read-ao", "--log", "a.csv", "--log", "b.csv"}, "--log is given twice"},
      {{"-h", "--help"}, "--help is given twice"},
      // An argument left out, so that the next option would become it.
      {with({"--value", "1", "--log", "--dry-run"}),
       "--log needs a file name, not the option '--dry-run'"},
      {{"read-ao", "--slot", "--channel", "1"},
       "--slot needs a slot list, not the option '--channel'"},
      {with({"--value", "--dry-run"}), "--value needs a value, not the option '--dry-run'"},
      {{"read-ao", "--format", "-q"}, "--format needs a format, not the option '-q'"},
      {{"read-ao", "--log=--quiet"}, "--log needs a file name, not the option '--quiet'"},
      {{"read-ao", "--log", "--"}, "--log needs a file name, not the option '--'"},
      {{"config-wdt", "--slot", "3", "--timeout", "-x"},
       "--timeout needs a timeout, not the option '-x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    // A command line taken by mistake stops at its first call, so that a watch without end
    // fails here instead of running on.
    library.onCall = [](const iolib::Call&) { companion::RequestStop(); };
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(outcome.status, companion::kExitUsage);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(outcome.out, "");
    // If there is no line feed at all, find returns npos, adding one gives 0, and the first line
    // is empty. The comparison then fails plainly.
    const std::string firstLine = outcome.err.substr(0, outcome.err.find('\n') + 1);
    EXPECT_EQ(firstLine, "mz4ao: " + c.reason + "\n");
    // The line feed in front of the pattern demands that the usage starts a line of its own, below
    // the reason.
    EXPECT_NE(outcome.err.find("\nUsage: mz4ao COMMAND "), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(std::filesystem::exists("--dry-run")) << "--log took --dry-run as its file";
}

// A negative number where an argument belongs is a value, not an option.
TEST(CompanionUsageTest, NegativeNumbersStayValues) {
  // Each value begins with the character that also begins an option, and "-.5" does not even have
  // a digit after it. The contrast is "-x" in the test above, which is refused as an option in the
  // place of an argument.
  const struct {
    std::string value;
    std::string call;
  } cases[] = {
      {"-1", "zub_WriteAO(port,3,1,4,-1)"},
      {"-.5", "zub_WriteAO(port,3,1,4,-0.5)"},
      {"-2.5e-1", "zub_WriteAO(port,3,1,4,-0.25)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(
        {"write-ao", "--slot", "3", "--total-channels", "4", "--channel", "1", "--value", c.value},
        library);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The value must reach the library as the number typed, between the opening and the closing of
    // one port. The recorded -0.5 and -0.25 show that it was parsed and not passed over.
    EXPECT_EQ(LibraryCalls(log), (Log{"uart_Open(\"\")", c.call, "uart_Close(port)"}));
  }
}

// A command that changes the module takes nothing from the form's initial
// texts: leaving out any field it reads is a usage error naming that field.
TEST(CompanionUsageTest, ChangingCommandsNeedEveryFieldTheyRead) {
  // Written out here, not taken from the command table: a command marked read-only there by
  // mistake would otherwise run on defaults the operator never typed.
  struct Case {
    // The command's name as typed, and as it stands in the command table, with which the end of
    // this test compares it.
    std::string_view command;
    std::vector<std::string_view> required;  // empty: a read, which runs on the defaults
  };
  const std::vector<std::string_view> channel = {"--slot", "--total-channels", "--channel"};
  const auto with = [](std::vector<std::string_view> fields, std::string_view more) {
    fields.push_back(more);
    return fields;
  };
  const Case cases[] = {
      {"write-ao", with(channel, "--value")},
      {"clear", channel},
      {"write-poweron", with(channel, "--value")},
      {"write-safe", with(channel, "--value")},
      {"config-wdt", {"--slot", "--timeout"}},
      {"reset-wdt", {"--slot"}},
      {"refresh-wdt", {"--slot"}},
      {"read-ao", {}},
      {"read-poweron", {}},
      {"read-safe", {}},
      {"get-wdt-config", {}},
  };
  // A valid text for each field, so that a refusal can come from nothing but the field left out. A
  // required field without an entry here makes at() throw, which shows that the table needs
  // another line.
  const std::map<std::string_view, std::string> texts = {{"--slot", "3"},
                                                         {"--total-channels", "4"},
                                                         {"--channel", "1"},
                                                         {"--value", "2.5"},
                                                         {"--timeout", "40"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.command));
    // The index left names the field to leave out. One pass more than there are fields leaves none
    // out: write-ao, with four fields, is refused four times and runs the fifth time. A read has
    // no required fields and so gets just the pass that must succeed.
    for (std::size_t left = 0; left <= test.required.size(); ++left) {
      Args args{std::string(test.command)};
      for (std::size_t i = 0; i < test.required.size(); ++i) {
        if (i != left)
          args.insert(args.end(), {std::string(test.required[i]), texts.at(test.required[i])});
      }
      SCOPED_TRACE(testing::PrintToString(args));
      Log log;
      fakes::RecordingLibrary library(log);
      const Outcome outcome = RunCompanion(args, library);
      // With every field present the command must run and reach the library. Without this pass, a
      // command that refused everything would go through the test unnoticed.
      if (left == test.required.size()) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(log, Log{});
        continue;
      }
      EXPECT_EQ(outcome.status, companion::kExitUsage);
      EXPECT_EQ(log, Log{});
      // Exactly one field is missing in each pass, so the message must name that one and then end
      // the line.
      EXPECT_TRUE(outcome.err.starts_with(
          "mz4ao: " + std::string(test.command) +
          " changes the module, so every field it reads must be given: missing " +
          std::string(test.required[left]) + "\n"))
          << outcome.err;
    }
  }
  // Every command of the table is one of the cases, so a new one cannot go untested.
  for (const companion::CommandRow& command : companion::kCommands) {
    // Rows with button 0 have no operation of the form behind them, so the rule about the form's
    // fields is not tested on them.
    if (command.button == 0) continue;
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& test) {
      return test.command == command.name;
    })) << command.name;
  }
}

// What the command table says of each command is what its button's operation
// does: the companion takes its options, its refusals of missing fields and
// its handling of the trace from these columns.
TEST(CompanionCommandTableTest, SaysWhatEachOperationReadsChangesAndTraces) {
  // Collects the buttons met so far. Together with the count at the end it shows that the commands
  // and the form's operations match one to one: no button twice, and none without a command.
  std::set<unsigned> buttons;
  for (const companion::CommandRow& command : companion::kCommands) {
    if (command.button == 0) continue;
    SCOPED_TRACE(std::string(command.name));
    EXPECT_TRUE(buttons.insert(command.button).second) << "a second command for the button";
    const operations::OperationEntry* operation = operations::OperationOf(command.button);
    ASSERT_NE(operation, nullptr);
    // Shared by the dialog and the library, so that one log shows which fields the operation read
    // and which calls it made.
    Log log;
    fakes::RecordingLibrary library(log);
    // The reply of a module that has the power-on read. With the reply of a QB482 that operation
    // would stop at its notice.
    library.replyBytes = "!00QB484";
    fakes::FakeDialog form(log);
    for (const InitialText& initial : kInitialTexts) form.texts[initial.id] = initial.text;
    // Set by hand after the initial texts, so that the watchdog's configuration finds a number in
    // its field and gets as far as its call.
    form.texts[IDC_WDT_TIMEOUT] = u"40";
    fakes::CapturedStream trace;
    ModuleOperations ops(form, library, trace.stream());
    (ops.*operation->run)();

    std::set<unsigned> read;
    bool changes = false;
    for (const std::string& line : log) {
      // The dialog logs a read with the field's number as the last word, and everything after the
      // last blank is that number. The set drops repeats, since it does not matter how often a
      // field is read.
      if (line.starts_with("read "))
        read.insert(static_cast<unsigned>(std::stoul(line.substr(line.rfind(' ') + 1))));
      // These four prefixes cover the calls that count as a change, resetting and refreshing the
      // watchdog among them. Reads begin with zub_Read or zub_Get and match none of them.
      for (const char* call : {"zub_Write", "zub_Set", "zub_Reset", "zub_Refresh"})
        changes |= line.starts_with(call);
    }
    // Options that stand for no field of the form have field 0 and are left out. What remains is
    // the set of fields that the command offers on its command line.
    std::set<unsigned> fields;
    for (const companion::OptionRow& row : companion::kOptions) {
      if (row.field != 0 && command.reads.Has(row.id)) fields.insert(row.field);
    }
    // Fails in both directions: when the operation reads a field for which the command takes no
    // option, and when the command takes an option that the operation would ignore.
    EXPECT_EQ(read, fields);
    EXPECT_EQ(changes, command.changesModule);
    EXPECT_EQ(!trace.Text().empty(), command.tracesModuleQuery) << trace.Text();
  }
  EXPECT_EQ(buttons.size(), operations::kOperationCount);
}

TEST(CompanionUsageTest, HelpAndVersionPrintAndCallNothing) {
  // An empty start marks the one line that must be refused. "--he" shows that a shortened option
  // is accepted while it fits a single name, unlike "--t" above. The write with --help lacks most
  // of its fields and still prints the help, so help is answered before missing fields are looked
  // for.
  const struct {
    Args args;
    std::string outStart;
  } cases[] = {
      {{"--version"}, "mz4ao 1.0.0.1\n"},
      {{"--help"}, "Usage: mz4ao COMMAND "},
      {{"-h"}, "Usage: mz4ao COMMAND "},
      {{"--he"}, "Usage: mz4ao COMMAND "},
      {{"write-ao", "--value", "1", "--help"}, "Usage: mz4ao COMMAND "},
      {{"--", "--help"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(c.args, library);
    if (c.outStart.empty()) {
      // After "--" it is a command name, and an unknown one.
      EXPECT_EQ(outcome.status, companion::kExitUsage);
    } else {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_TRUE(outcome.out.starts_with(c.outStart)) << outcome.out;
      EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(log, Log{});
  }
}

// --help states each bound as the refusal applies it: the last number it names
// is taken, the next one refused in the same words.
TEST(CompanionUsageTest, HelpStatesTheBoundsThatTheRefusalsApply) {
  // The bounds are read out of the help's own text and then tried on the parser. Changing a limit
  // in one place and not in the other therefore fails here, without the numbers being repeated in
  // the test.
  Log log;
  fakes::RecordingLibrary library(log);
  const std::string help = RunCompanion({"--help"}, library).out;
  for (const companion::OptionRow& row : companion::kOptions) {
    // Options without a numeric range, such as those taking a file name, have nothing to compare.
    if (row.bounds == nullptr) continue;
    SCOPED_TRACE(std::string(row.name));
    // The line feed and two blanks tie the match to the start of the option's own line, and the
    // blank after the name keeps a longer option with the same beginning from matching.
    const std::size_t at = help.find("\n  " + std::string(row.name) + " ");
    ASSERT_NE(at, std::string::npos);
    // The search for the line's end starts at at + 1, since at itself is a line feed; searching
    // from there would find that one and give an empty line.
    std::istringstream line(help.substr(at, help.find('\n', at + 1) - at));
    std::string word, low, high;
    for (std::string previous; line >> word; previous = word) {
      // The bounds stand on both sides of the word "to", so the word before it is the low one and
      // the next word the high one. Taking the first such pair and leaving the loop keeps later
      // text on the line from replacing it.
      if (word == "to" && !previous.empty()) {
        low = previous.substr(0, previous.find_last_not_of(",") + 1);
        line >> high;
        break;
      }
    }
    ASSERT_FALSE(high.empty()) << "no bounds in --help";
    // Cuts off punctuation that touches the number, so that "63," becomes 63 before it is used as
    // an argument.
    high = high.substr(0, high.find_first_of(" ,("));
    // With --help on the line no command runs, yet the arguments are still checked, because a
    // malformed one wins over the help. That makes it possible to try a bound without a library
    // call.
    EXPECT_EQ(RunCompanion({"--help", std::string(row.name), high}, library).status, 0);
    // Calculated in long long, because the bound may be 2147483647, and one more would overflow an
    // int.
    const std::string past = std::to_string(std::stoll(high) + 1);
    const Outcome refused = RunCompanion({"--help", std::string(row.name), past}, library);
    EXPECT_EQ(refused.status, companion::kExitUsage);
    EXPECT_NE(refused.err.find(" are " + low + " to " + high + "\n"), std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(log, Log{});
}

TEST(CompanionUsageTest, HelpNamesEveryCommandAndTheFormsInitialTexts) {
  Log log;
  fakes::RecordingLibrary library(log);
  const std::string help = RunCompanion({"--help"}, library).out;
  for (const companion::CommandRow& command : companion::kCommands)
    EXPECT_NE(help.find("\n  " + std::string(command.name) + " "), std::string::npos)
        << command.name;
  // The initial texts for the slot, the total channels and the channel, in that order. A read
  // typed without options runs on them, so the help has to tell the operator what they are.
  for (const char* initial : {"(default 3)", "(default 4)", "(default 1)"}) {
    EXPECT_NE(help.find(initial), std::string::npos) << initial;
  }
}

// --- Whole runs on the simulated rack ------------------------------------------

class CompanionRackTest : public testing::Test {
 protected:
  // A whole companion run on the simulated rack. What one call writes is there for the next, which
  // is how these tests read back their own changes through separate runs.
  Outcome Run(const Args& args) { return RunCompanion(args, library); }
  iolib::LinkedCalls library;
};

// Four channels get 2.5 and then two of them -1.25. The alternating values read back show that a
// list touches the channels named in it and leaves their neighbours alone.
TEST_F(CompanionRackTest, BulkSafeValuesOverSlotThreeReadBack) {
  EXPECT_EQ(Run({"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "0-3",
                 "--value", "2.5"})
                .status,
            0);
  EXPECT_EQ(Run({"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "1,3",
                 "--value", "-1.25"})
                .status,
            0);
  // No --total-channels here: a read may leave it out and take the form's initial 4, where the
  // writes above must give it.
  Outcome read = Run({"read-safe", "--slot", "3", "--channel", "0-3"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out,
            "slot 3 channel 0: Read Safe ValueAO: 2.5000\n"
            "slot 3 channel 1: Read Safe ValueAO: -1.2500\n"
            "slot 3 channel 2: Read Safe ValueAO: 2.5000\n"
            "slot 3 channel 3: Read Safe ValueAO: -1.2500\n");

  // Every channel to 0.0, and back.
  EXPECT_EQ(Run({"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "0:3",
                 "--value", "0.0"})
                .status,
            0);
  read = Run({"read-safe", "--slot", "3", "--channel", "0-3"});
  EXPECT_EQ(read.out,
            "slot 3 channel 0: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 1: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 2: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 3: Read Safe ValueAO: 0.0000\n");
  EXPECT_EQ(read.err, "");
}

// Channel 4 is within the companion's own bounds of 0 to 63, so the refusal comes from the
// simulated module in slot 3, which has channels 0 to 3. That makes it a failed run with status 1
// and not a usage error with status 2.
TEST_F(CompanionRackTest, ARangeReportsEachRunAndFailsIfAnyFailed) {
  const Outcome read = Run({"read-ao", "--channel", "3-4"});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.out, "slot 3 channel 3: Read AO: 0.0000\n");
  EXPECT_EQ(read.err, "mz4ao: slot 3 channel 4: Read AO error (zub_ReadAO returned 0)\n");
  // A failure earlier in the list counts, though the last run succeeded.
  const Outcome laterOk = Run({"read-ao", "--channel", "4,0"});
  EXPECT_EQ(laterOk.status, 1);
  EXPECT_EQ(laterOk.out, "slot 3 channel 0: Read AO: 0.0000\n");
  EXPECT_EQ(laterOk.err, "mz4ao: slot 3 channel 4: Read AO error (zub_ReadAO returned 0)\n");
}

TEST_F(CompanionRackTest, WatchdogRoundTrip) {
  EXPECT_EQ(Run({"config-wdt", "--slot", "1,3", "--timeout", "40"}).status, 0);
  // Slot 5 was left out of the configuration and still answers 0, which shows that the list 1,3
  // was not taken as a range.
  Outcome get = Run({"get-wdt-config", "--slot", "1,3,5"});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out,
            "slot 1: Get WDT Config: 40\nslot 3: Get WDT Config: 40\nslot 5: Get WDT Config: 0\n");
  EXPECT_EQ(Run({"refresh-wdt", "--slot", "3"}).status, 0);
  EXPECT_EQ(Run({"reset-wdt", "--slot", "3"}).status, 0);

  // The companion takes any timeout up to 2147483647, so 2551 passes its check and is refused by
  // the simulated library. The read after it still finds 40: a refused configuration leaves the
  // earlier one in force.
  const Outcome refused = Run({"config-wdt", "--slot", "3", "--timeout", "2551"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mz4ao: slot 3: Config WDT error (zub_SetModuleWDTConfig returned 0)\n");
  // Without --slot the read takes the form's initial slot 3, the one whose change has just been
  // refused.
  get = Run({"get-wdt-config", "-q"});
  EXPECT_EQ(get.out, "40\n");

  // Off again, so nothing trips while later runs of this process go on.
  EXPECT_EQ(Run({"config-wdt", "--slot", "1,3", "--timeout", "0"}).status, 0);
}

// The simulated rack has a QB482 in slot 5. The read asks the module for its name first and stops
// at the notice, so there is no value on standard output and the status is 1.
TEST_F(CompanionRackTest, ModelWithoutThePowerOnReadIsAnErrorLine) {
  const Outcome outcome = Run({"read-poweron", "--slot", "5"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // Just the end is compared, since the trace starts with the handle, whose printed form is not
  // known here.
  EXPECT_TRUE(outcome.err.ends_with(
      "\r\n$00M\r\n!00QB482\r\nmz4ao: slot 5 channel 1: Your module is QB482(W). The module do "
      "not support Read_AO_Power_On function\n"))
      << outcome.err;
  // The write asks no name.
  EXPECT_EQ(Run({"write-poweron", "--slot", "5", "--total-channels", "4", "--channel", "1",
                 "--value", "1"})
                .status,
            0);
}

TEST_F(CompanionRackTest, RefusedValueCallsNothing) {
  const Args write = {"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "1"};
  auto with = [&write](const char* value) {
    Args args = write;
    args.insert(args.end(), {"--value", value});
    return args;
  };
  // Puts a known value into the module first. If this failed, the read at the end would prove
  // nothing about the refused write.
  ASSERT_EQ(Run(with("1.5")).status, 0);
  const Outcome refused = Run(with("inf"));
  EXPECT_EQ(refused.status, companion::kExitUsage);
  EXPECT_TRUE(refused.err.starts_with(
      "mz4ao: \"inf\" is not a valid AO value. Type a decimal number such as 3.5 or -10.\n"));
  // The defaults, slot 3 and channel 1, are the address written above. The 1.5 is still there, so
  // "inf" was refused before anything reached the module.
  EXPECT_EQ(Run({"read-safe"}).out, "slot 3 channel 1: Read Safe ValueAO: 1.5000\n");
}

// --- Verifying, plans and polling -------------------------------------------------

// A module's memory as a stand-in: what is written is read back through its
// converter, which rounds to a step and may be off by an offset; the
// watchdog keeps at most maxTimeout. Writes of the failing channels fail, and
// reads of the unread ones.
class ModuleStandIn final : public iolib::IoLibrary {
 public:
  // At 0 nothing is rounded, and a value is kept just as it was written, plus the offset.
  float step = 0.0f;
  float offset = 0.0f;
  std::uint32_t maxTimeout = 0xFFFFFFFFu;
  // Both sets go by the channel alone, whatever the slot or the kind of value.
  std::set<std::int32_t> failingChannels;
  std::set<std::int32_t> unreadChannels;
  // Holds the names of calls without their arguments, for tests that count calls or compare their
  // order. The two calls that reset and refresh the watchdog, the change of slot and the module
  // query are not logged.
  Log calls;
  // The kind is 'o' for the output, 'p' for the power-on value and 's' for the safe value, so the
  // three do not overwrite each other at the same address. An address that was not written reads
  // as 0.0, because looking it up in the map creates it.
  std::map<std::tuple<char, std::int32_t, std::int32_t>, float> cells;  // kind, slot, channel
  std::map<std::int32_t, std::uint32_t> timeouts;

  iolib::Handle uart_Open(const char*) override {
    calls.push_back("uart_Open");
    return fakes::kOpenedHandle;
  }
  std::int32_t uart_Close(iolib::Handle) override {
    calls.push_back("uart_Close");
    return 1;
  }
  std::int32_t uart_SendCmdExt(iolib::Handle, const char*, std::uint32_t, char* reply,
                               std::uint32_t size) override {
    // Whatever is asked, the answer is a module that has the power-on read, so that operation goes
    // on to its value. The size given limits what is written, the closing zero included.
    std::snprintf(reply, size, "!00QB484");
    return 1;
  }
  std::int32_t zub_ChangeSlot(std::uint8_t) override { return 1; }
  std::int32_t zub_WriteAO(iolib::Handle, std::int32_t s, std::int32_t c, std::int32_t,
                           float v) override {
    return Write("zub_WriteAO", 'o', s, c, v);
  }
  std::int32_t zub_ReadAO(iolib::Handle, std::int32_t s, std::int32_t c, std::int32_t,
                          float* v) override {
    return Read("zub_ReadAO", 'o', s, c, v);
  }
  std::int32_t zub_SetModuleWDTConfig(iolib::Handle, std::int32_t s, std::int32_t, std::int32_t t,
                                      std::int32_t) override {
    calls.push_back("zub_SetModuleWDTConfig");
    // The signed timeout is converted before it is compared, so the limit applies to unsigned
    // numbers. With a maxTimeout of 255, 300 is kept as 255 and the call still reports success,
    // which just a read back can reveal.
    timeouts[s] = std::min(static_cast<std::uint32_t>(t), maxTimeout);
    return 1;
  }
  std::int32_t zub_GetModuleWDTConfig(iolib::Handle, std::int32_t s, std::uint32_t* e,
                                      std::uint32_t* t, std::uint32_t* state) override {
    calls.push_back("zub_GetModuleWDTConfig");
    *e = 1;
    *t = timeouts[s];
    *state = 0;
    return 1;
  }
  std::int32_t zub_ResetModuleWDT(iolib::Handle, std::int32_t) override { return 1; }
  std::int32_t zub_RefreshModuleWDT(iolib::Handle, std::int32_t) override { return 1; }
  std::int32_t zub_ReadModulePowerOnValueAO(iolib::Handle, std::int32_t s, std::int32_t c,
                                            std::int32_t, float* v) override {
    return Read("zub_ReadModulePowerOnValueAO", 'p', s, c, v);
  }
  std::int32_t zub_WriteModulePowerOnValueAO(iolib::Handle, std::int32_t s, std::int32_t c,
                                             std::int32_t, float v) override {
    return Write("zub_WriteModulePowerOnValueAO", 'p', s, c, v);
  }
  std::int32_t zub_ReadModuleSafeValueAO(iolib::Handle, std::int32_t s, std::int32_t c,
                                         std::int32_t, float* v) override {
    return Read("zub_ReadModuleSafeValueAO", 's', s, c, v);
  }
  std::int32_t zub_WriteModuleSafeValueAO(iolib::Handle, std::int32_t s, std::int32_t c,
                                          std::int32_t, float v) override {
    return Write("zub_WriteModuleSafeValueAO", 's', s, c, v);
  }

 private:
  // The call is logged before it may fail, so a failed write counts as made. Then the offset is
  // added and the sum rounded to a whole number of steps: with a step of 20/4096, 3.5 is 716.8
  // steps, kept as 717, which is 3.5009766 as a float.
  std::int32_t Write(const char* name, char kind, std::int32_t s, std::int32_t c, float v) {
    calls.push_back(name);
    if (failingChannels.count(c) != 0) return 0;
    const float converted = v + offset;
    cells[{kind, s, c}] = step == 0.0f ? converted : std::round(converted / step) * step;
    return 1;
  }
  // A failing read returns 0 and leaves the caller's cell untouched, so whatever was preset there
  // must not be taken for a value.
  std::int32_t Read(const char* name, char kind, std::int32_t s, std::int32_t c, float* v) {
    calls.push_back(name);
    if (unreadChannels.count(c) != 0) return 0;
    *v = cells[{kind, s, c}];
    return 1;
  }
};

// A plan in a file of the test's own.
class PlanFile {
 public:
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the constructor returns. Binary mode keeps the line feeds as given, and with them the text the
  // plan was meant to have.
  explicit PlanFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string path() const { return path_.string(); }

 private:
  // Must stay above path_: members are set up in the order of their declaration, and the path is
  // built from this folder.
  ScratchFolder folder_{"mz4ao-plan-"};
  std::filesystem::path path_ = folder_.path() / "plan.csv";
};

// A plan's columns in any order: these test plans give the address first.
const std::string kPlanHeader = "slot,channel,command,value,timeout,total_channels\n";

// The program's own lines on standard error, without the power-on read's trace.
std::string OwnLines(const std::string& err) {
  std::istringstream lines(err);
  std::string own;
  for (std::string line; std::getline(lines, line);) {
    // Reading a line drops its line feed, so it is put back. The trace's lines, the handle, the
    // query and the reply, do not begin with the program's name and fall away.
    if (line.starts_with("mz4ao: ")) own += line + "\n";
  }
  return own;
}

TEST(CompanionVerifyTest, EachWriteIsReadBackAsAnOperationOfItsOwn) {
  // Three command lines that are varied by the module they run against. The rounding module gives
  // back 3.5009766 for 3.5, a difference of about 0.00098: within a tolerance of 0.001 and past
  // one of 0.0009. Without --tolerance even that small difference is a failure.
  const Args safe = {"write-safe", "--slot",  "3",   "--total-channels", "4", "--channel",
                     "1",          "--value", "3.5", "--verify"};
  auto with = [](Args args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  const Args clear = {"clear", "--slot",    "3", "--total-channels",
                      "4",     "--channel", "1", "--verify"};
  const Args wdt = {"config-wdt", "--slot", "2", "--timeout", "300", "--verify"};
  const struct {
    const char* name;
    Args args;
    float step, offset;
    std::uint32_t maxTimeout;
    int status;
    std::string err;
    // The calls expected, in order; left empty where the case is about the comparison alone. Six
    // calls show that the read back opens a port of its own after the write has closed the first.
    Log calls;
  } cases[] = {
      {"the value held",
       safe,
       0.0f,
       0.0f,
       0xFFFFFFFFu,
       0,
       "",
       {"uart_Open", "zub_WriteModuleSafeValueAO", "uart_Close", "uart_Open",
        "zub_ReadModuleSafeValueAO", "uart_Close"}},
      // A 12-bit converter over 20 V rounds 3.5 to 717 steps.
      {"a module that rounds",
       safe,
       20.0f / 4096,
       0.0f,
       0xFFFFFFFFu,
       1,
       "mz4ao: slot 3 channel 1: wrote 3.5000, read back 3.5010\n",
       {"uart_Open", "zub_WriteModuleSafeValueAO", "uart_Close", "uart_Open",
        "zub_ReadModuleSafeValueAO", "uart_Close"}},
      {"within the tolerance given",
       with(safe, {"--tolerance", "0.001"}),
       20.0f / 4096,
       0.0f,
       0xFFFFFFFFu,
       0,
       "",
       {}},
      {"just past it",
       with(safe, {"--tolerance", "0.0009"}),
       20.0f / 4096,
       0.0f,
       0xFFFFFFFFu,
       1,
       "mz4ao: slot 3 channel 1: wrote 3.5000, read back 3.5010\n",
       {}},
      // Four decimals cannot tell these apart: the shortest texts can.
      {"a difference below four decimals",
       safe,
       0.0f,
       0.00001f,
       0xFFFFFFFFu,
       1,
       "mz4ao: slot 3 channel 1: wrote 3.5, read back 3.50001\n",
       {}},
      {"clear reads 0.0 back",
       clear,
       0.0f,
       0.0f,
       0xFFFFFFFFu,
       0,
       "",
       {"uart_Open", "zub_WriteAO", "uart_Close", "uart_Open", "zub_ReadAO", "uart_Close"}},
      {"clear on an output that stays off zero",
       clear,
       0.0f,
       0.25f,
       0xFFFFFFFFu,
       1,
       "mz4ao: slot 3 channel 1: wrote 0.0000, read back 0.2500\n",
       {}},
      {"config-wdt reads its timeout back",
       wdt,
       0.0f,
       0.0f,
       0xFFFFFFFFu,
       0,
       "",
       {"uart_Open", "zub_SetModuleWDTConfig", "uart_Close", "uart_Open", "zub_GetModuleWDTConfig",
        "uart_Close"}},
      {"a watchdog that keeps less",
       wdt,
       0.0f,
       0.0f,
       255u,
       1,
       "mz4ao: slot 2: wrote 300, read back 255\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleStandIn module;
    module.step = c.step;
    module.offset = c.offset;
    module.maxTimeout = c.maxTimeout;
    const Outcome outcome = RunCompanion(c.args, module);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    // An empty list means that the case makes no statement about the calls, not that there should
    // be none.
    if (!c.calls.empty()) {
      EXPECT_EQ(module.calls, c.calls);
    }
  }

  // The check is a run of its own in csv, and a failed write is not read back.
  ModuleStandIn module;
  module.step = 20.0f / 4096;
  // The rounding makes the check of channel 1 fail, and this makes the write of channel 2 fail, so
  // one run shows both kinds of failure side by side.
  module.failingChannels = {2};
  const Outcome outcome =
      RunCompanion({"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "1,2",
                    "--value", "3.5", "--verify", "--format", "csv"},
                   module);
  EXPECT_EQ(outcome.status, 1);
  // The check's row follows its write's row, with "verify" as the command and the value read back
  // in the value column. The write itself stays "ok", since the library accepted it. The message
  // has a comma and is therefore quoted.
  EXPECT_EQ(Untimed(outcome.out),
            "command,slot,channel,value,timeout,result,message,total_channels,call,time\n"
            "write-safe,3,1,3.5,,ok,,4,,TIME\n"
            "verify,3,1,3.5009766,,failed,\"wrote 3.5000, read back 3.5010\",4,,TIME\n"
            "write-safe,3,2,3.5,,failed,Write Safe ValueAO error,4,zub_WriteModuleSafeValueAO,"
            "TIME\n");
  // One read for two writes: after the failed write to channel 2 there is nothing to check.
  EXPECT_EQ(std::count(module.calls.begin(), module.calls.end(), "zub_ReadModuleSafeValueAO"), 1);
}

TEST(CompanionPlanTest, ApplyStopsAtTheFirstFailedRowUnlessToldToGoOn) {
  const PlanFile plan(kPlanHeader + "3,0,write-safe,1.5,,4\n3,1,write-poweron,-2,,4\n" +
                      "3,2,write-safe,7,,4\n3,3,write-ao,0.1,,4\n5,,config-wdt,,40,\n");
  const struct {
    Args args;
    int status;
    std::string err;
    // The failed write counts here too. Stopping at the third row gives 3 writes and 2 reads back;
    // going on gives 5 and 4, and 0 reads with --no-verify. The summary counts in the same way:
    // "applied 3 of 5" includes the row that failed.
    std::size_t writes;  // rows whose write was made
    std::size_t reads;   // and read back
  } cases[] = {
      {{"apply", plan.path()},
       1,
       "mz4ao: slot 3 channel 2: Write Safe ValueAO error (zub_WriteModuleSafeValueAO returned 0)\n"
       "mz4ao: stopped at line 4 of " +
           plan.path() +
           ", which failed\n"
           "mz4ao: applied 3 of 5 rows of " +
           plan.path() + ", each read back; 1 failed\n",
       3,
       2},
      {{"apply", plan.path(), "--keep-going"},
       1,
       "mz4ao: slot 3 channel 2: Write Safe ValueAO error (zub_WriteModuleSafeValueAO returned 0)\n"
       "mz4ao: applied 5 of 5 rows of " +
           plan.path() + ", each read back; 1 failed\n",
       5,
       4},
      {{"apply", plan.path(), "--keep-going", "--no-verify"},
       1,
       "mz4ao: slot 3 channel 2: Write Safe ValueAO error (zub_WriteModuleSafeValueAO returned 0)\n"
       "mz4ao: applied 5 of 5 rows of " +
           plan.path() + ", none read back; 1 failed\n",
       5,
       0},
  };
  const std::set<std::string> writes = {"zub_WriteModuleSafeValueAO",
                                        "zub_WriteModulePowerOnValueAO", "zub_WriteAO",
                                        "zub_SetModuleWDTConfig"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A new module for each case, so that neither the values nor the calls of the case before are
    // left in it.
    ModuleStandIn module;
    module.failingChannels = {2};
    const Outcome outcome = RunCompanion(c.args, module);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    // Checking the write-poweron row reads the power-on value, which leaves a module query's trace
    // on standard error. The comparison is about the companion's own lines alone.
    EXPECT_EQ(OwnLines(outcome.err), c.err);
    std::size_t written = 0, read = 0;
    for (const std::string& call : module.calls) {
      if (writes.count(call) != 0) ++written;
      if (call.starts_with("zub_Read") || call == "zub_GetModuleWDTConfig") ++read;
    }
    EXPECT_EQ(written, c.writes);
    EXPECT_EQ(read, c.reads);
    // The first two rows come before the failure, so they must be in the module whichever way the
    // run was told to behave: stopping does not undo what was applied.
    EXPECT_EQ(module.cells[std::make_tuple('s', 3, 0)], 1.5f);
    EXPECT_EQ(module.cells[std::make_tuple('p', 3, 1)], -2.0f);
  }
}

TEST(CompanionPlanTest, ABadPlanIsAUsageErrorAtItsRowWithNoCall) {
  // The first two rows are good and the third holds a command that reads. That no call is made
  // shows that the whole plan is checked before its first row is applied, so a mistake far down
  // cannot leave a module half changed.
  const PlanFile bad(kPlanHeader + "3,0,write-safe,1.5,,4\n3,1,write-safe,1.5,,4\n" +
                     "3,2,read-safe,,,4\n");
  const PlanFile good(kPlanHeader + "3,0,write-safe,1.5,,4\n");
  // A folder that certainly exists, taken from the good plan's path, to see that it gets a reason
  // of its own and not that of an unreadable file.
  const std::string folder = std::filesystem::path(good.path()).parent_path().string();
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"apply", bad.path()},
       "mz4ao: " + bad.path() +
           ", line 4, column 3 (command): read-safe reads the module; a plan holds the writing "
           "commands write-ao, clear, write-safe, write-poweron, config-wdt\n"},
      {{"compare", bad.path()}, "mz4ao: " + bad.path() + ", line 4, column 3 (command): "},
      {{"apply", bad.path() + ".missing"},
       "mz4ao: cannot read the plan " + bad.path() + ".missing\n"},
      {{"compare", folder}, "mz4ao: " + folder + " is a folder, not a plan\n"},
      {{"apply"}, "mz4ao: apply needs PLAN\n"},
      {{"apply", good.path(), "--slot", "3"}, "mz4ao: apply does not read --slot\n"},
      {{"compare", good.path(), "--verify"}, "mz4ao: compare does not read --verify\n"},
      {{"compare", good.path(), "--keep-going"}, "mz4ao: compare does not read --keep-going\n"},
      {{"apply", good.path(), "extra"}, "mz4ao: unexpected argument 'extra'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ModuleStandIn module;
    const Outcome outcome = RunCompanion(c.args, module);
    EXPECT_EQ(outcome.status, companion::kExitUsage);
    // Just the beginning is compared, since more text may follow the reason. For the second case
    // even the reason is cut short, as the first case already checks it in full.
    EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
    EXPECT_EQ(module.calls, Log{});
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CompanionPlanTest, CompareReportsEveryDifferenceAndWritesNothing) {
  // The four rows cover a safe value, a power-on value, an output and a timeout. The clear row has
  // no value of its own and is compared with 0.0.
  const PlanFile plan(kPlanHeader + "3,0,write-safe,1.5,,4\n3,1,write-poweron,-2,,4\n" +
                      "3,2,clear,,,4\n5,,config-wdt,,40,\n");
  ModuleStandIn module;
  // The module is made to hold what the plan says. Channel 2's output is not set here and reads as
  // 0.0, just what the clear row expects.
  module.cells[{'s', 3, 0}] = 1.5f;
  module.cells[{'p', 3, 1}] = -2.0f;
  module.timeouts[5] = 40;
  Outcome outcome = RunCompanion({"compare", plan.path()}, module);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(OwnLines(outcome.err),
            "mz4ao: compared 4 of 4 rows of " + plan.path() + ": 0 differ; 0 failed\n");
  // Comparing reads the module with the commands' reading counterparts, so neither a write nor a
  // watchdog setting may turn up among the calls.
  for (const std::string& call : module.calls)
    EXPECT_FALSE(call.find("Write") != std::string::npos || call.starts_with("zub_Set")) << call;

  // Three of the four rows are now off, one of each kind, while the safe value still matches and
  // must not be reported.
  module.cells[{'p', 3, 1}] = 2.0f;
  module.cells[{'o', 3, 2}] = 0.5f;
  module.timeouts[5] = 0;
  outcome = RunCompanion({"compare", plan.path()}, module);
  EXPECT_EQ(outcome.status, 1);
  // The differences are the result and go to standard output, while the count goes to standard
  // error. A difference gives status 1 even though every read succeeded.
  EXPECT_EQ(outcome.out,
            "slot 3 channel 1: write-poweron: plan -2.0000, module holds 2.0000\n"
            "slot 3 channel 2: clear: plan 0.0000, module holds 0.5000\n"
            "slot 5: config-wdt: plan 40, module holds 0\n");
  EXPECT_EQ(OwnLines(outcome.err),
            "mz4ao: compared 4 of 4 rows of " + plan.path() + ": 3 differ; 0 failed\n");
  // Within a tolerance, the output's 0.5 is no difference.
  outcome =
      RunCompanion({"compare", plan.path(), "--tolerance", "0.5", "--format", "json"}, module);
  // In json each row gets a line whether it differs or not, hence four. As text just the
  // differences are printed.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
  // The plan's 0.0 and the module's 0.5 are exactly the tolerance apart and count as equal, so the
  // limit itself is included.
  EXPECT_NE(
      outcome.out.find(
          R"("command":"compare","slot":3,"channel":2,"value":0.5,"timeout":null,"result":"ok")"),
      std::string::npos)
      << outcome.out;
}

// A library that answers a read with success and fills nothing gave no value: every read
// command, every check of a write and every row compared fails so, whatever value was written.
TEST(CompanionVerifyTest, AReadThatFillsNothingFails) {
  const std::string noValue = "the library said it read, but gave no value\n";
  // Zero in every row, because it is the hardest value to check: a cell preset to 0 and left
  // unfilled would look like a perfect match.
  const PlanFile zeros(kPlanHeader + "3,1,clear,,,4\n3,1,write-safe,0,,4\n" +
                       "3,1,write-poweron,0,,4\n5,,config-wdt,,0,\n");
  const Args channel = {"--slot", "3", "--total-channels", "4", "--channel", "1"};
  auto with = [&channel](std::initializer_list<std::string> args) {
    Args all(args);
    all.insert(all.begin() + 1, channel.begin(), channel.end());
    return all;
  };
  // The result depends on what the output is for: -q leaves an empty line in the place of the
  // value, and a plan consists of its header alone. In compare an absent value counts as failed
  // and not as a difference, so the summary says 0 differ and 4 failed.
  const struct {
    Args args;
    std::string err;  // the program's own lines
    std::string out;
  } cases[] = {
      {with({"read-ao"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {with({"read-safe"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {with({"read-poweron"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {{"get-wdt-config", "--slot", "5"}, "mz4ao: slot 5: " + noValue, ""},
      {with({"read-ao", "-q"}), "mz4ao: slot 3 channel 1: " + noValue, "\n"},
      {with({"read-safe", "--format", "plan"}), "mz4ao: slot 3 channel 1: " + noValue,
       "command,slot,channel,value,timeout,total_channels\n"},
      {with({"clear", "--verify"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {with({"write-ao", "--value", "0", "--verify"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {with({"write-safe", "--value", "0", "--verify"}), "mz4ao: slot 3 channel 1: " + noValue, ""},
      {with({"write-poweron", "--value", "0", "--verify"}), "mz4ao: slot 3 channel 1: " + noValue,
       ""},
      {{"config-wdt", "--slot", "5", "--timeout", "0", "--verify"},
       "mz4ao: slot 5: " + noValue,
       ""},
      {{"compare", zeros.path()},
       "mz4ao: slot 3 channel 1: " + noValue + "mz4ao: slot 3 channel 1: " + noValue +
           "mz4ao: slot 3 channel 1: " + noValue + "mz4ao: slot 5: " + noValue +
           "mz4ao: compared 4 of 4 rows of " + zeros.path() + ": 0 differ; 4 failed\n",
       ""},
      {{"apply", zeros.path(), "--keep-going"},
       "mz4ao: slot 3 channel 1: " + noValue + "mz4ao: slot 3 channel 1: " + noValue +
           "mz4ao: slot 3 channel 1: " + noValue + "mz4ao: slot 5: " + noValue +
           "mz4ao: applied 4 of 4 rows of " + zeros.path() + ", each read back; 4 failed\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    // The calls still answer with success but leave the caller's cells as they were.
    library.fillsCell = false;
    library.replyBytes = "!00QB484";  // a module with the power-on read
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(outcome.status, companion::kExitRunFailed);
    EXPECT_EQ(OwnLines(outcome.err), c.err);
    EXPECT_EQ(outcome.out, c.out);
  }

  // The same library filling its cells with zeros verifies them.
  Log log;
  // The counterpart to the cases above: a library that really delivers zeros must pass, so the
  // failures come from the missing value and not from the value being 0.
  fakes::RecordingLibrary library(log);
  library.cellValue = 0.0f;
  library.watchdogTimeout = 0;
  const Outcome outcome = RunCompanion({"compare", zeros.path()}, library);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// A read that failed is left out of a backup, so that what is left is a plan to apply.
TEST(CompanionPlanTest, ABackupLeavesOutTheReadsThatFailed) {
  // Channel 1 holds a value that cannot be read. Its neighbours on both sides can, so the backup
  // must go on past the failure.
  ModuleStandIn module;
  module.cells[{'s', 3, 0}] = 1.5f;
  module.cells[{'s', 3, 1}] = 2.5f;
  module.cells[{'s', 3, 2}] = -1.0f;
  module.unreadChannels = {1};
  const Outcome backup = RunCompanion(
      {"read-safe", "--slot", "3", "--total-channels", "4", "--channel", "0-2", "--format", "plan"},
      module);
  // The status reports the failure although the plan on standard output can be used, so that a
  // script does not take the backup for a complete one.
  EXPECT_EQ(backup.status, companion::kExitRunFailed);
  // Values read with read-safe are written as write-safe rows, the command that puts them back.
  // Channel 1 has no row at all; an empty or zero value there would be refused or, worse, applied.
  EXPECT_EQ(backup.out,
            "command,slot,channel,value,timeout,total_channels\n"
            "write-safe,3,0,1.5,,4\nwrite-safe,3,2,-1.0,,4\n");
  EXPECT_EQ(OwnLines(backup.err),
            "mz4ao: slot 3 channel 1: Read Safe ValueAO error (zub_ReadModuleSafeValueAO "
            "returned 0)\n");
  // The output is used as a plan without any change. Its columns are in another order than those
  // of kPlanHeader, and apply has to take both.
  const PlanFile plan(backup.out);
  ModuleStandIn emptied;
  const Outcome restored = RunCompanion({"apply", plan.path()}, emptied);
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(emptied.cells[std::make_tuple('s', 3, 2)], -1.0f);
}

TEST(CompanionPollTest, WatchGivesTimestampedRoundsApart) {
  // Three rounds over two channels give six lines, the lines of one round next to each other: 0
  // and 1, 2 and 3, 4 and 5.
  Log log;
  fakes::RecordingLibrary library(log);
  library.cellValue = 0.1f;
  const Outcome outcome = RunCompanion(
      {"read-ao", "--channel", "0,1", "--watch", "0.1", "--count", "3", "--format", "json"},
      library);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::istringstream lines(outcome.out);
  std::vector<std::string> times;
  for (std::string line; std::getline(lines, line);) {
    // The shortest text that reads back as the same float.
    EXPECT_NE(line.find(R"("value":0.1,)"), std::string::npos) << line;
    const std::size_t at = line.find(R"("time":")");
    // Stops the test before substr would be called with npos. The searched text is 8 characters
    // long, and the time after it 29: 23 for date and time with milliseconds, 6 for the offset.
    ASSERT_NE(at, std::string::npos) << line;
    times.push_back(line.substr(at + 8, 29));
  }
  ASSERT_EQ(times.size(), 6u) << outcome.out;
  EXPECT_EQ(Untimed(times[0]), "TIME");
  // The times have a fixed width and run from year to millisecond, so within one offset the order
  // of the texts is the order of the times.
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // Rounds start a tenth of a second apart: the third well after the first.
  auto millis = [](const std::string& t) {
    return std::stol(t.substr(11, 2)) * 3600000 + std::stol(t.substr(14, 2)) * 60000 +
           std::stol(t.substr(17, 2)) * 1000 + std::stol(t.substr(20, 3));
  };
  // Entry 4 is the first line of the third round and entry 0 that of the first, which the schedule
  // puts 200 ms apart. Asking for 150 leaves room for a late start of the first line.
  EXPECT_GE(millis(times[4]) - millis(times[0]), 150) << times[0] << " " << times[4];
  // Three rounds of two addresses, each with an open, a read and a close: 18 calls. The port is
  // opened anew in every round and not held between them.
  EXPECT_EQ(LibraryCalls(log).size(), 3u * 2 * 3);
}

// A round that runs long is followed at once, and the rounds keep time from there: the rounds
// it overran are not made up for back to back.
TEST(CompanionPollTest, AStalledRoundRestartsTheSchedule) {
  using Clock = std::chrono::steady_clock;
  // Has to be the same period as the 0.1 seconds given to --watch below, since the stall and the
  // limits are counted in it.
  constexpr auto kPeriod = std::chrono::milliseconds(100);
  Log log;
  fakes::RecordingLibrary library(log);
  std::vector<Clock::time_point> starts;
  library.onCall = [&starts, kPeriod](const iolib::Call& call) {
    // Opening and closing the port pass through this hook too. With one address there is one read
    // per round, so starts gets one entry for each round.
    if (call.kind != iolib::CallKind::ReadValue) return;
    starts.push_back(Clock::now());
    // The start is noted before the sleep, so the stall of 400 ms falls between the first two
    // entries. It overruns the rounds due at 100, 200 and 300 ms, and those are the ones that must
    // not be made up for.
    if (starts.size() == 1) std::this_thread::sleep_for(4 * kPeriod);  // the first round stalls
  };
  const Outcome outcome =
      RunCompanion({"read-ao", "-q", "--watch", "0.1", "--count", "5"}, library);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The indices below need all five rounds. It also shows that the rounds lost to the stall do not
  // count towards --count.
  ASSERT_EQ(starts.size(), 5u);
  // The second round right after the stall; each after it a period on.
  EXPECT_LT(starts[1] - starts[0], 5 * kPeriod);
  // Rounds made up for would follow each other with hardly a gap. A fifth of the period is allowed
  // for, because a round that starts late shortens the gap to the next one.
  for (std::size_t round = 2; round < starts.size(); ++round)
    EXPECT_GE(starts[round] - starts[round - 1], kPeriod * 4 / 5) << "round " << round + 1;
}

TEST_F(CompanionRecordTest, TimesUnderUtcEndInPlusZero) {
  // putenv does not copy the text but makes this very array part of the environment, so it has to
  // live as long as the process; a local one would leave the environment pointing at dead memory.
  static char utc[] = "TZ=UTC";
  putenv(utc);
  // Makes the C library read TZ again, so that the new zone holds for the local times made from
  // here on.
  tzset();
  Log log;
  fakes::RecordingLibrary library(log);
  const Outcome outcome =
      RunCompanion({"read-ao", "--format", "csv", "--log", file.string()}, library);
  EXPECT_EQ(outcome.status, 0);
  const std::vector<std::string> lines = Lines();
  // The header and one line. A read changes nothing in the module, so it has no begun line, unlike
  // the writes above.
  ASSERT_EQ(lines.size(), 2u);
  // Position 19 is just after the seconds, where the offset starts. UTC must be written in digits
  // like any other zone, and not as Z or with a minus.
  EXPECT_EQ(lines[1].substr(19, 7), "+00:00,") << lines[1];
  EXPECT_TRUE(outcome.out.ends_with("+00:00\n")) << outcome.out;
}

// The check is a line of its own in the record, the value read back in its value column.
TEST_F(CompanionRecordTest, AVerifyThatFailsIsRecordedAsARunOfItsOwn) {
  ModuleStandIn module;
  // Rounds 3.5 to 3.5009766, so the write succeeds and its check fails.
  module.step = 20.0f / 4096;
  const Outcome outcome =
      RunCompanion({"write-safe", "--slot", "3", "--total-channels", "4", "--channel", "1",
                    "--value", "3.5", "--verify", "--log", file.string()},
                   module);
  EXPECT_EQ(outcome.status, 1);
  const std::vector<std::string> lines = Lines();
  // The header, the write's begun line, its result and the check. The check only reads, so it gets
  // no begun line of its own.
  ASSERT_EQ(lines.size(), 4u);
  auto tail = [](const std::string& line) {
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) at = line.find(',', at) + 1;
    return line.substr(at);
  };
  EXPECT_TRUE(tail(lines[1]).starts_with("write-safe,3,1,3.5,,begun,")) << lines[1];
  // The write keeps its "ok" although the check failed: the record says what the library answered,
  // and the next line says what the module really holds.
  EXPECT_EQ(tail(lines[2]), "write-safe,3,1,3.5,,ok,");
  EXPECT_EQ(tail(lines[3]), "verify,3,1,3.5009766,,failed,\"wrote 3.5000, read back 3.5010\"");
}

// The whole path of replacing a module: set the values, back them up, lose them, apply the backup
// and compare. Each step is a separate run, so the plan's text is all that carries the values
// across.
TEST_F(CompanionRackTest, ABackupRestoredOntoAnEmptiedModuleComparesEqual) {
  const Args slot3 = {"--slot", "3", "--total-channels", "4", "--channel", "0-3"};
  auto with = [&slot3](std::initializer_list<std::string> args) {
    Args all(args);
    all.insert(all.begin() + 1, slot3.begin(), slot3.end());
    return all;
  };
  ASSERT_EQ(Run(with({"write-safe", "--value", "2.25"})).status, 0);
  // -0.1 has no exact form as a float, so it shows whether the text in the plan reads back as the
  // very same number.
  ASSERT_EQ(Run(with({"write-poweron", "--value", "-0.1", "--verify"})).status, 0);
  ASSERT_EQ(Run({"config-wdt", "--slot", "3", "--timeout", "0", "--verify"}).status, 0);
  std::string backup = Run(with({"read-safe", "--format", "plan"})).out;
  const std::string poweron = Run(with({"read-poweron", "--format", "plan"})).out;
  // Each backup begins with its own header. The first one keeps it, and from the other two
  // everything up to and including the first line feed is cut, which leaves one header with the
  // rows of all three below it.
  backup += poweron.substr(poweron.find('\n') + 1);
  const Outcome wdt = Run({"get-wdt-config", "--slot", "3", "--format", "plan"});
  backup += wdt.out.substr(wdt.out.find('\n') + 1);
  EXPECT_EQ(backup.substr(0, backup.find('\n') + 1),
            "command,slot,channel,value,timeout,total_channels\n");
  EXPECT_NE(backup.find("\nwrite-poweron,3,2,-0.1,,4\n"), std::string::npos) << backup;
  // The watchdog's row comes last and leaves the channel, the value and the total channels empty,
  // since it applies to the whole slot.
  EXPECT_TRUE(backup.ends_with("\nconfig-wdt,3,,,0,\n")) << backup;
  const PlanFile plan(backup);

  // Emptied: another module's values.
  ASSERT_EQ(Run(with({"write-safe", "--value", "0"})).status, 0);
  ASSERT_EQ(Run(with({"write-poweron", "--value", "9"})).status, 0);
  // Makes sure that the module really differs now and that compare sees it; otherwise the equal
  // result at the end could come from a module that had not changed at all.
  EXPECT_EQ(Run({"compare", plan.path()}).status, 1);
  const Outcome restored = Run({"apply", plan.path(), "--log", plan.path() + ".record"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  // Without --tolerance, so equal means the same floats. The restored values have been through the
  // plan's text and back without losing anything.
  const Outcome compared = Run({"compare", plan.path()});
  EXPECT_EQ(compared.status, 0) << compared.out;
  EXPECT_EQ(compared.out, "");
}

}  // namespace
