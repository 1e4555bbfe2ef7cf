// mz4ao, the command-line companion, in process: its list parser, its command
// line against a recording library side by side with the form's operations,
// and whole runs on the simulated rack.
#include "companion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "address_field.h"
#include "fakes.h"
#include "framework/exception.h"
#include "linked_io_library.h"
#include "module_operations.h"
#include "resource.h"

namespace {

using companion::AddressField;
using companion::AddressRange;
using fakes::Log;
using operations::ModuleOperations;
using Args = std::vector<std::string>;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunCompanion(const Args& args, iolib::IoLibrary& library) {
  std::vector<std::string> storage{"mz4ao"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  fakes::CapturedStream out, err;
  const int status = companion::Run(static_cast<int>(storage.size()), argv.data(), library,
                                    out.stream(), err.stream());
  return {status, out.Text(), err.Text()};
}

// The library calls alone, without the fake dialog's entries.
Log LibraryCalls(const Log& log) {
  Log calls;
  for (const std::string& entry : log) {
    if (entry.starts_with("uart_") || entry.starts_with("zub_")) calls.push_back(entry);
  }
  return calls;
}

// --- Lists and ranges of --slot and --channel ---------------------------------

TEST(AddressFieldTest, ListsAndRanges) {
  const struct {
    const char16_t* text;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {u"0-3", {{0, 3}}},
      {u"1,3,5", {{1, 1}, {3, 3}, {5, 5}}},
      {u"5,0-1,7-7", {{5, 5}, {0, 1}, {7, 7}}},
      {u"2147483646-2147483647", {{2147483646, 2147483647}}},
      {u"3,3", {{3, 3}, {3, 3}}},
  };
  for (const auto& c : cases) {
    const std::optional<AddressField> field = companion::ParseAddressField(c.text);
    ASSERT_TRUE(field.has_value()) << fakes::Narrow(c.text);
    std::vector<std::pair<int, int>> ranges;
    for (const AddressRange& r : field->ranges) ranges.emplace_back(r.first, r.last);
    EXPECT_EQ(ranges, c.ranges) << fakes::Narrow(c.text);
  }
}

TEST(AddressFieldTest, OtherTextsPassAsTypedForTheFormsRule) {
  for (const char16_t* text : {u"3", u"", u"-1", u" +7", u"3abc", u"12.9", u"2147483648", u"abc"}) {
    const std::optional<AddressField> field = companion::ParseAddressField(text);
    ASSERT_TRUE(field.has_value()) << fakes::Narrow(text);
    EXPECT_FALSE(field->IsList()) << fakes::Narrow(text);
    EXPECT_EQ(field->text, text);
  }
}

TEST(AddressFieldTest, MalformedListsAreRefused) {
  for (const char16_t* text :
       {u"1,", u",1", u"1,,2", u"3-1", u"1-", u"3-", u"-1,0", u"-1-3", u"1--3", u"1-3-5", u"a,b",
        u"1-3abc", u"1 ,2", u"1, 2", u"0-2147483648", u"99999999999,1", u"+1,2", u"1,\u0661"}) {
    EXPECT_FALSE(companion::ParseAddressField(text).has_value()) << fakes::Narrow(text);
  }
}

// --- The command line against a recording library -----------------------------

struct FormCase {
  Args args;
  // What the form's fields hold for the same run, over its initial texts.
  std::map<unsigned, std::u16string> fields;
  void (ModuleOperations::*button)();
};

// The form's button, run on a fake form with the initial texts.
Log FormButtonCalls(const FormCase& c, std::map<std::string, std::int32_t> results, Log& formLog,
                    std::FILE* trace) {
  fakes::RecordingLibrary library(formLog);
  library.results = std::move(results);
  fakes::FakeDialog form(formLog);
  for (const InitialText& initial : kInitialTexts) form.texts[initial.id] = initial.text;
  for (const auto& [id, text] : c.fields) form.texts[id] = text;
  ModuleOperations ops(form, library, trace);
  try {
    (ops.*c.button)();
  } catch (const fw::CException& error) {
    formLog.push_back("refused: " + fakes::Narrow(error.GetErrorMessage()));
  }
  return LibraryCalls(formLog);
}

const FormCase kFormCases[] = {
    {{"write-ao"}, {}, &ModuleOperations::WriteOutput},
    {{"clear"}, {}, &ModuleOperations::ClearOutput},
    {{"read-ao"}, {}, &ModuleOperations::ReadOutput},
    {{"config-wdt"}, {}, &ModuleOperations::ConfigureWatchdog},
    {{"get-wdt-config"}, {}, &ModuleOperations::GetWatchdogConfig},
    {{"reset-wdt"}, {}, &ModuleOperations::ResetWatchdog},
    {{"refresh-wdt"}, {}, &ModuleOperations::RefreshWatchdog},
    {{"read-poweron"}, {}, &ModuleOperations::ReadPowerOnValue},
    {{"write-poweron"}, {}, &ModuleOperations::WritePowerOnValue},
    {{"read-safe"}, {}, &ModuleOperations::ReadSafeValue},
    {{"write-safe"}, {}, &ModuleOperations::WriteSafeValue},
    // Every field given, each text as typed into the form.
    {{"write-safe", "--slot", "5x", "--total-channels", " 8", "--channel=-2", "--value", "-2.5e-1"},
     {{IDC_SLOT, u"5x"},
      {IDC_TOTAL_CHANNELS, u" 8"},
      {IDC_CHANNEL, u"-2"},
      {IDC_AO_VALUE, u"-2.5e-1"}},
     &ModuleOperations::WriteSafeValue},
    {{"--value", "12.75", "write-poweron", "--channel", "3"},
     {{IDC_AO_VALUE, u"12.75"}, {IDC_CHANNEL, u"3"}},
     &ModuleOperations::WritePowerOnValue},
    {{"config-wdt", "--slot", "300", "--timeout", "40.9"},
     {{IDC_SLOT, u"300"}, {IDC_WDT_TIMEOUT, u"40.9"}},
     &ModuleOperations::ConfigureWatchdog},
    {{"read-poweron", "--slot", "259", "--total-channels", ""},
     {{IDC_SLOT, u"259"}, {IDC_TOTAL_CHANNELS, u""}},
     &ModuleOperations::ReadPowerOnValue},
    {{"read-ao", "--slot", "                   7"},
     {{IDC_SLOT, u"                   7"}},
     &ModuleOperations::ReadOutput},
    // A refused value: the port opened and closed, nothing written.
    {{"write-ao", "--value", "3,5"}, {{IDC_AO_VALUE, u"3,5"}}, &ModuleOperations::WriteOutput},
    {{"write-safe", "--value", ""}, {{IDC_AO_VALUE, u""}}, &ModuleOperations::WriteSafeValue},
};

TEST(CompanionCallsTest, SameLibraryCallsAsTheFormsButton) {
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log formLog;
    fakes::CapturedStream trace;
    const Log formCalls = FormButtonCalls(c, {}, formLog, trace.stream());

    // The module query's trace, byte for byte, then each text the form puts
    // into a field, one line each.
    std::string expectedOut = trace.Text();
    for (const std::string& entry : formLog) {
      if (const std::size_t at = entry.find(" \"");
          entry.starts_with("set ") && at != std::string::npos) {
        expectedOut += entry.substr(at + 2, entry.size() - at - 3) + "\n";
      }
    }

    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(log, formCalls);
    EXPECT_EQ(outcome.out, expectedOut);
    EXPECT_EQ(outcome.status, outcome.err.empty() ? 0 : 1) << outcome.err;
  }
}

// With every call failing, each box the form shows is one line on standard
// error and the status is 1; a successful run prints nothing there.
TEST(CompanionCallsTest, FormsBoxesGoToStandardErrorWithStatusOne) {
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
    std::string expectedErr;
    for (const std::string& entry : formLog) {
      if (const std::size_t at = entry.find(" text=\"");
          entry.starts_with("box") && at != std::string::npos) {
        expectedErr += "mz4ao: " + entry.substr(at + 7, entry.size() - at - 8) + "\n";
      }
      if (entry.starts_with("refused: ")) expectedErr += "mz4ao: " + entry.substr(9) + "\n";
    }
    ASSERT_FALSE(expectedErr.empty());

    Log log;
    fakes::RecordingLibrary library(log);
    library.results = failing;
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(log, formCalls);
    EXPECT_EQ(outcome.status, companion::kExitRunFailed);
    EXPECT_EQ(outcome.err, expectedErr);
  }
}

// Each line where the form would show it: fields on standard output, boxes on
// standard error; in a list, every line names its address.
TEST(CompanionOutputTest, WhatTheFormShowsGoesToTheRightStream) {
  const std::string handleLine = fakes::PrintedPointer(fakes::kOpenedHandle) + "\r\n";
  const struct {
    Args args;
    std::string reply;
    const char* failingCall;
    std::string out;
    std::string err;
  } cases[] = {
      {{"read-ao"}, "", "", "Read AO: 42.0000\n", ""},
      {{"read-safe", "--channel", "2"}, "", "", "Read Safe ValueAO: 42.0000\n", ""},
      {{"get-wdt-config"}, "", "", "4000000000\n", ""},
      {{"write-ao"}, "", "", "", ""},
      {{"write-ao"}, "", "zub_WriteAO", "", "mz4ao: Write AO error\n"},
      {{"read-poweron"},
       "!00QB484",
       "",
       handleLine + "$00M\r\n!00QB484\r\nRead PowerOn ValueAO: 42.0000\n",
       ""},
      // The notice's line breaks become one blank, so it stays one line.
      {{"read-poweron"},
       "!00QB482",
       "",
       handleLine + "$00M\r\n!00QB482\r\n",
       "mz4ao: Your module is QB482(W). The module do not support Read_AO_Power_On function\n"},
      // A refused text is quoted back as typed, in UTF-8.
      {{"write-safe", "--value", "3,5\xE2\x82\xAC"},
       "",
       "",
       "",
       "mz4ao: \"3,5\xE2\x82\xAC\" is not a valid AO value. Type a decimal number such as 3.5 or "
       "-10.\n"},
      {{"write-safe", "--value", "\xFF"},
       "",
       "",
       "",
       "mz4ao: \"\xEF\xBF\xBD\" is not a valid AO value. Type a decimal number such as 3.5 or "
       "-10.\n"},
      // A single channel text is named by the number the library gets.
      {{"write-ao", "--slot", "1,3", "--channel", "2x"},
       "",
       "zub_WriteAO",
       "",
       "mz4ao: slot 1 channel 2: Write AO error\nmz4ao: slot 3 channel 2: Write AO error\n"},
      {{"write-ao", "--channel", "0,1", "--value", "abc"},
       "",
       "",
       "",
       "mz4ao: slot 3 channel 0: \"abc\" is not a valid AO value. Type a decimal number such as "
       "3.5 or -10.\n"
       "mz4ao: slot 3 channel 1: \"abc\" is not a valid AO value. Type a decimal number such as "
       "3.5 or -10.\n"},
      // The watchdog commands run once per slot, whatever the channels.
      {{"get-wdt-config", "--slot", "1-2", "--channel", "0-3"},
       "",
       "",
       "slot 1: 4000000000\nslot 2: 4000000000\n",
       ""},
      {{"reset-wdt", "--slot", "6,7"},
       "",
       "zub_ResetModuleWDT",
       "",
       "mz4ao: slot 6: Reset Module WDT error\nmz4ao: slot 7: Reset Module WDT error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    library.cellValue = 42.0f;
    library.watchdogTimeout = 4000000000u;
    library.reply = c.reply;
    if (*c.failingCall != '\0') library.results[c.failingCall] = 0;
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(outcome.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(CompanionListTest, RunsOncePerAddressInOrderEachWithItsOwnPort) {
  Log log;
  fakes::RecordingLibrary library(log);
  library.cellValue = 1.5f;
  const Outcome outcome = RunCompanion(
      {"read-safe", "--slot", "5,1", "--channel", "2-3", "--total-channels", "8"}, library);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(log, (Log{
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,5,2,8,cell=0)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,5,3,8,cell=0)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,1,2,8,cell=0)",
                     "uart_Close(port)",
                     "uart_Open(\"\")",
                     "zub_ReadModuleSafeValueAO(port,1,3,8,cell=0)",
                     "uart_Close(port)",
                 }));
  EXPECT_EQ(outcome.out,
            "slot 5 channel 2: Read Safe ValueAO: 1.5000\n"
            "slot 5 channel 3: Read Safe ValueAO: 1.5000\n"
            "slot 1 channel 2: Read Safe ValueAO: 1.5000\n"
            "slot 1 channel 3: Read Safe ValueAO: 1.5000\n");
  EXPECT_EQ(outcome.err, "");
}

// --- Usage errors: status 2, one line why, the usage, and no library call ------

TEST(CompanionUsageTest, MalformedCommandLinesMakeNoLibraryCall) {
  const struct {
    Args args;
    std::string reason;
  } cases[] = {
      {{}, "no command given"},
      {{"--slot", "3"}, "no command given"},
      {{"read"}, "unknown command 'read'"},
      {{"READ-AO"}, "unknown command 'READ-AO'"},
      {{"read-ao", "--bogus"}, "unknown option '--bogus'"},
      {{"read-ao", "-x"}, "unknown option '-x'"},
      {{"read-ao", "--slot"}, "option '--slot' needs an argument"},
      {{"write-ao", "--value"}, "option '--value' needs an argument"},
      {{"read-ao", "--help=yes"}, "option '--help' takes no argument"},
      {{"read-ao", "--slot", "1-"}, "malformed list or range for --slot: '1-'"},
      {{"read-ao", "--channel", "3-0"}, "malformed list or range for --channel: '3-0'"},
      // Checked even where the command ignores the channel.
      {{"reset-wdt", "--channel", "1,,2"}, "malformed list or range for --channel: '1,,2'"},
      {{"read-ao", "write-ao"}, "unexpected argument 'write-ao'"},
      {{"read-ao", "--", "3"}, "unexpected argument '3'"},
      // An error anywhere wins over --help.
      {{"--help", "--slot", "1-"}, "malformed list or range for --slot: '1-'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Log log;
    fakes::RecordingLibrary library(log);
    const Outcome outcome = RunCompanion(c.args, library);
    EXPECT_EQ(outcome.status, companion::kExitUsage);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(outcome.out, "");
    const std::string firstLine = outcome.err.substr(0, outcome.err.find('\n') + 1);
    EXPECT_EQ(firstLine, "mz4ao: " + c.reason + "\n");
    EXPECT_NE(outcome.err.find("\nUsage: mz4ao COMMAND "), std::string::npos) << outcome.err;
  }
}

TEST(CompanionUsageTest, HelpAndVersionPrintAndCallNothing) {
  const struct {
    Args args;
    std::string outStart;
  } cases[] = {
      {{"--version"}, "mz4ao 1.0.0.1\n"},
      {{"--help"}, "Usage: mz4ao COMMAND "},
      {{"-h"}, "Usage: mz4ao COMMAND "},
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

TEST(CompanionUsageTest, HelpNamesEveryCommandAndTheFormsInitialTexts) {
  Log log;
  fakes::RecordingLibrary library(log);
  const std::string help = RunCompanion({"--help"}, library).out;
  for (const FormCase& c : kFormCases) {
    EXPECT_NE(help.find("\n  " + c.args.front() + " "), std::string::npos) << c.args.front();
  }
  for (const char* initial :
       {"(default 3)", "(default 4)", "(default 1)", "(default 3.5)", "(default empty"}) {
    EXPECT_NE(help.find(initial), std::string::npos) << initial;
  }
}

// --- Whole runs on the simulated rack ------------------------------------------

class CompanionRackTest : public testing::Test {
 protected:
  Outcome Run(const Args& args) { return RunCompanion(args, library); }
  iolib::LinkedIoLibrary library;
};

TEST_F(CompanionRackTest, BulkSafeValuesOverSlotThreeReadBack) {
  EXPECT_EQ(Run({"write-safe", "--slot", "3", "--channel", "0-3", "--value", "2.5"}).status, 0);
  EXPECT_EQ(Run({"write-safe", "--channel", "1,3", "--value", "-1.25"}).status, 0);
  Outcome read = Run({"read-safe", "--slot", "3", "--channel", "0-3"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out,
            "slot 3 channel 0: Read Safe ValueAO: 2.5000\n"
            "slot 3 channel 1: Read Safe ValueAO: -1.2500\n"
            "slot 3 channel 2: Read Safe ValueAO: 2.5000\n"
            "slot 3 channel 3: Read Safe ValueAO: -1.2500\n");

  // Every channel to 0.0, and back.
  EXPECT_EQ(Run({"write-safe", "--slot", "3", "--channel", "0-3", "--value", "0.0"}).status, 0);
  read = Run({"read-safe", "--slot", "3", "--channel", "0-3"});
  EXPECT_EQ(read.out,
            "slot 3 channel 0: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 1: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 2: Read Safe ValueAO: 0.0000\n"
            "slot 3 channel 3: Read Safe ValueAO: 0.0000\n");
  EXPECT_EQ(read.err, "");
}

TEST_F(CompanionRackTest, ARangeReportsEachRunAndFailsIfAnyFailed) {
  const Outcome read = Run({"read-ao", "--channel", "3-4"});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.out, "slot 3 channel 3: Read AO: 0.0000\n");
  EXPECT_EQ(read.err, "mz4ao: slot 3 channel 4: Read AO error\n");
}

TEST_F(CompanionRackTest, WatchdogRoundTrip) {
  EXPECT_EQ(Run({"config-wdt", "--slot", "1,3", "--timeout", "40"}).status, 0);
  Outcome get = Run({"get-wdt-config", "--slot", "1,3,5"});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "slot 1: 40\nslot 3: 40\nslot 5: 0\n");
  EXPECT_EQ(Run({"refresh-wdt"}).status, 0);
  EXPECT_EQ(Run({"reset-wdt"}).status, 0);

  const Outcome refused = Run({"config-wdt", "--timeout", "2551"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mz4ao: Config WDT error\n");
  get = Run({"get-wdt-config"});
  EXPECT_EQ(get.out, "40\n");

  // Off again, so nothing trips while later runs of this process go on.
  EXPECT_EQ(Run({"config-wdt", "--slot", "1,3", "--timeout", "0"}).status, 0);
}

TEST_F(CompanionRackTest, ModelWithoutThePowerOnReadIsAnErrorLine) {
  const Outcome outcome = Run({"read-poweron", "--slot", "5"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("\r\n$00M\r\n!00QB482\r\n")) << outcome.out;
  EXPECT_EQ(
      outcome.err,
      "mz4ao: Your module is QB482(W). The module do not support Read_AO_Power_On function\n");
  // The write asks no name.
  EXPECT_EQ(Run({"write-poweron", "--slot", "5", "--value", "1"}).status, 0);
}

TEST_F(CompanionRackTest, RefusedValueWritesNothing) {
  ASSERT_EQ(Run({"write-safe", "--value", "1.5"}).status, 0);
  const Outcome refused = Run({"write-safe", "--value", "inf"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "mz4ao: \"inf\" is not a valid AO value. Type a decimal number such as 3.5 or -10.\n");
  EXPECT_EQ(Run({"read-safe"}).out, "Read Safe ValueAO: 1.5000\n");
  // The refused run closed its port: the next one opens it again.
  EXPECT_EQ(Run({"read-ao"}).status, 0);
}

}  // namespace
