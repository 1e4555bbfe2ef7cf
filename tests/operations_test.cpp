// The button operations against a recording library and a fake dialog.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "fakes.h"
#include "frame.h"
#include "framework/exception.h"
#include "module_operations.h"
#include "resource.h"
#include "scratch_folder.h"

namespace {

using fakes::Log;
using operations::ModuleOperations;
using Operation = void (ModuleOperations::*)();

// Every library call but the slot selection happens with the port open, and
// nothing is shown before it is closed.
void ExpectPortBalanced(const Log& log) {
  // Positions are kept rather than counts, since the checks below compare where an entry stands.
  // The library and the dialog write to one log, so an index is a point in time: an entry between
  // opens[0] and closes[0] happened while the port was open.
  std::vector<std::size_t> opens, closes;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].starts_with("uart_Open")) opens.push_back(i);
    if (log[i].starts_with("uart_Close")) closes.push_back(i);
  }
  // Exactly one open and one close means the log must hold a single operation, so a test that runs
  // several has to clear it in between. These are ASSERTs because opens[0] and closes[0] are used
  // below and would not exist in empty vectors. They leave this helper, not the test that called
  // it.
  ASSERT_EQ(opens.size(), 1u) << testing::PrintToString(log);
  ASSERT_EQ(closes.size(), 1u) << testing::PrintToString(log);
  EXPECT_EQ(log[closes[0]], "uart_Close(port)");
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string& entry = log[i];
    // zub_ChangeSlot is exempt because the power-on read selects the slot before it opens the
    // port. uart_Open and uart_Close are the bounds themselves and match neither prefix.
    const bool libraryCall = (entry.starts_with("zub_") && !entry.starts_with("zub_ChangeSlot")) ||
                             entry.starts_with("uart_SendCmdExt");
    if (libraryCall) {
      EXPECT_TRUE(opens[0] < i && i < closes[0]) << entry;
    }
    // Entries beginning with "box" are message boxes and those beginning with "set" are writes to
    // a field. "read" entries are left unchecked, since the power-on read takes the slot from its
    // field ahead of the open.
    if (entry.starts_with("box") || entry.starts_with("set")) {
      EXPECT_GT(i, closes[0]) << entry;
    }
  }
}

// GoogleTest builds a new fixture for each test, so the log starts empty and the form starts with
// the texts below. A loop inside one test gets no such reset and has to restore what the round
// before it changed.
class OperationsTest : public testing::Test {
 protected:
  // With these texts a call is logged as (port,3,1,4,...): slot, channel, total channels. The
  // three numbers differ, so swapped arguments show up. "earlier" in the result box lets a test
  // see that an operation left the box alone, and the empty timeout is the form before anyone has
  // typed in it.
  OperationsTest() {
    dialog.texts = {{IDC_SLOT, u"3"},       {IDC_TOTAL_CHANNELS, u"4"}, {IDC_CHANNEL, u"1"},
                    {IDC_AO_VALUE, u"3.5"}, {IDC_RESULT, u"earlier"},   {IDC_WDT_TIMEOUT, u""}};
  }

  // The check sits here because a fatal assertion cannot be used in a constructor. When it fails
  // in SetUp, GoogleTest skips the test body, so no operation runs with a null stream.
  void SetUp() override { ASSERT_NE(trace.stream(), nullptr) << "no file for the trace"; }

  // Going through a member pointer lets loops and parameter tables pick the operation as a value.
  void Run(Operation operation) { (ops.*operation)(); }

  std::string Trace() const { return trace.Text(); }
  // The trace opens with the port handle printed as a pointer. Its value is known only at run
  // time, so the expected line is built from the handle the fake gave out.
  std::string HandleLine() const { return fakes::PrintedPointer(library.openedHandle) + "\r\n"; }

  // The order of these members matters: they are initialised from top to bottom. The log must
  // exist before the library and dialog that write to it, and ops comes last because it takes the
  // dialog, the library and the stream.
  Log log;
  fakes::RecordingLibrary library{log};
  fakes::FakeDialog dialog{log};
  fakes::CapturedStream trace;
  ModuleOperations ops{dialog, library, trace.stream()};
};

// The whole log entry is spelled out, so a changed caption, box type or owner fails a test as
// surely as a changed text.
std::string ErrorBox(const std::string& text) {
  return "box ownerless type=0 caption=\"mz4_ao_poweron_safe\" text=\"" + text + "\"";
}

// --- Output values -----------------------------------------------------------

TEST_F(OperationsTest, WriteOutputReadsFieldsInOrderAndWritesTheValue) {
  // Comparing the whole log fixes the order of the calls and also shows what is absent: a
  // successful write sets no field and opens no box. The value field is logged as "read whole", a
  // different read from the one used for the integer fields.
  Run(&ModuleOperations::WriteOutput);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001", "read whole 1002",
                      "zub_WriteAO(port,3,1,4,3.5)", "uart_Close(port)"}));
}

TEST_F(OperationsTest, ClearOutputWritesPositiveZeroWithoutReadingTheValue) {
  // The value rule refuses an empty text, so a clear that consulted this field would throw instead
  // of reaching the write.
  dialog.texts[IDC_AO_VALUE] = u"";
  Run(&ModuleOperations::ClearOutput);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001",
                      "zub_WriteAO(port,3,1,4,0)", "uart_Close(port)"}));
}

TEST_F(OperationsTest, ReadOutputShowsTheCellInTheResultBox) {
  // The entry's "cell=0" is what the cell held when the call was made, before the library put 3.5
  // into it. The result is shown only after the port is closed.
  library.cellValue = 3.5f;
  Run(&ModuleOperations::ReadOutput);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001",
                      "zub_ReadAO(port,3,1,4,cell=0)", "uart_Close(port)",
                      "set 1003 \"Read AO: 3.5000\""}));
}

TEST_F(OperationsTest, ReadReportedAsSuccessWithoutFillingTheCellShowsZero) {
  // The library reports success here but leaves the cell as it was passed in. The shown number is
  // therefore the operation's own starting value, which has to be zero rather than whatever the
  // memory held.
  library.fillsCell = false;
  for (Operation read : {&ModuleOperations::ReadOutput, &ModuleOperations::ReadSafeValue,
                         &ModuleOperations::ReadPowerOnValue}) {
    // Put back in each round; otherwise the ": 0.0000" left by the previous read would satisfy the
    // check. Only the ending is compared because the three reads begin their lines differently.
    dialog.texts[IDC_RESULT] = u"earlier";
    Run(read);
    EXPECT_TRUE(dialog.texts[IDC_RESULT].ends_with(u": 0.0000"))
        << fakes::Narrow(dialog.texts[IDC_RESULT]);
  }
}

TEST(FormatResultTest, FourDecimalsInFullForAnyValue) {
  // The FLT_MAX rows set the longest line: 39 digits, a point and 4 decimals make 44 characters,
  // 45 with the minus sign, and "Read AO: " adds 9 for a total of 54. Room for fewer would cut the
  // number. The 2.71828 row shows that the last decimal is rounded, not chopped.
  const struct {
    float value;
    const char16_t* line;
  } cases[] = {
      {3.5f, u"Read AO: 3.5000"},
      {-0.25f, u"Read AO: -0.2500"},
      {2.71828f, u"Read AO: 2.7183"},
      {1234567.0f, u"Read AO: 1234567.0000"},
      {FLT_MAX, u"Read AO: 340282346638528859811704183484516925440.0000"},
      {-FLT_MAX, u"Read AO: -340282346638528859811704183484516925440.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operations::FormatResult(u"Read AO: %.4f", c.value), c.line) << c.value;
  }
}

// The toolkit takes the C locale from the desktop's language (Qt does); with a decimal comma the
// C library's conversions would read "3.5" as 3 and print 3,5.
TEST(LocaleTest, DecimalCommaLocaleChangesNoNumber) {
  // The same locale goes by different names on different platforms. setlocale returns null for a
  // name the system lacks and changes nothing, so the loop tries the next one.
  const char* chosen = nullptr;
  for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"}) {
    if ((chosen = std::setlocale(LC_ALL, name)) != nullptr) break;
  }
  ASSERT_NE(chosen, nullptr) << "no decimal-comma locale; scripts/test generates one";
  // The probe shows that the C library really prints a comma now. Without it, a locale that kept
  // the point would let the checks below pass while proving nothing.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 3.5);
  EXPECT_STREQ(probe, "3,5");
  EXPECT_EQ(operations::ParseValueText(u"-2.25"), -2.25f);
  EXPECT_EQ(operations::ParseValueText(u"2.5e-1"), 0.25f);
  EXPECT_EQ(operations::ParseValueText(u"3,5"), std::nullopt);
  EXPECT_EQ(operations::FormatResult(u"Read AO: %.4f", -2.25f), u"Read AO: -2.2500");
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // checks after the probe are EXPECTs, which carry on after a failure and so still reach this
  // line.
  std::setlocale(LC_ALL, "C");
}

// --- Every operation's failure path ------------------------------------------

struct FailureCase {
  // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  Operation operation;
  // The key into the library's results, spelled like the function name that starts the log entry.
  const char* failingCall;
  // The bare message; ErrorBox wraps it into the full log entry.
  const char* errorText;
};

// The GoogleTest base class already comes with OperationsTest, so only the parameter interface is
// added here. Each case gets its own fixture, and a failing result set for one does not carry over
// to the next.
class FailureTest : public OperationsTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ZeroResultShowsTheOperationsTextAfterClosingAndChangesNoField) {
  const FailureCase& c = GetParam();
  // Only the named call fails; the others keep reporting success, so the operation gets as far as
  // the call under test.
  library.results[c.failingCall] = 0;
  // A copy, so it keeps the texts as they were while the operation runs on the real ones.
  const auto before = dialog.texts;
  Run(c.operation);
  ExpectPortBalanced(log);
  // back() makes the box the last event: nothing is read, called or shown after it.
  EXPECT_EQ(log.back(), ErrorBox(c.errorText));
  EXPECT_EQ(dialog.texts, before);
}

// Only zero fails: the maker's library may report success with any other value.
TEST_P(FailureTest, AnyNonZeroResultIsSuccess) {
  const FailureCase& c = GetParam();
  // The values rule out the likely wrong tests for success: 2 and the maximum would fail "== 1",
  // -1 and the minimum would fail "> 0".
  for (const std::int32_t result : {2, -1, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()}) {
    // ExpectPortBalanced accepts one open and one close, and these four rounds share a fixture.
    log.clear();
    library.results[c.failingCall] = result;
    Run(c.operation);
    ExpectPortBalanced(log);
    for (const std::string& entry : log) EXPECT_FALSE(entry.starts_with("box")) << result << entry;
  }
}

// ReadPowerOnValue has two entries because two of its library calls can fail, the exchange with
// the module and the read itself, and both lead to the same text. WriteOutput and ClearOutput are
// the reverse: one library function, two texts.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, FailureTest,
    testing::Values(
        FailureCase{"WriteOutput", &ModuleOperations::WriteOutput, "zub_WriteAO", "Write AO error"},
        FailureCase{"ClearOutput", &ModuleOperations::ClearOutput, "zub_WriteAO", "Clear AO error"},
        FailureCase{"ReadOutput", &ModuleOperations::ReadOutput, "zub_ReadAO", "Read AO error"},
        FailureCase{"ConfigureWatchdog", &ModuleOperations::ConfigureWatchdog,
                    "zub_SetModuleWDTConfig", "Config WDT error"},
        FailureCase{"GetWatchdogConfig", &ModuleOperations::GetWatchdogConfig,
                    "zub_GetModuleWDTConfig", "Get Module WDT Config error"},
        FailureCase{"ResetWatchdog", &ModuleOperations::ResetWatchdog, "zub_ResetModuleWDT",
                    "Reset Module WDT error"},
        FailureCase{"RefreshWatchdog", &ModuleOperations::RefreshWatchdog, "zub_RefreshModuleWDT",
                    "Refresh Module WDT error"},
        FailureCase{"ReadPowerOnExchange", &ModuleOperations::ReadPowerOnValue, "uart_SendCmdExt",
                    "Read PowerOn ValueAO error"},
        FailureCase{"ReadPowerOn", &ModuleOperations::ReadPowerOnValue,
                    "zub_ReadModulePowerOnValueAO", "Read PowerOn ValueAO error"},
        FailureCase{"WritePowerOn", &ModuleOperations::WritePowerOnValue,
                    "zub_WriteModulePowerOnValueAO", "Write PowerOn ValueAO error"},
        FailureCase{"ReadSafe", &ModuleOperations::ReadSafeValue, "zub_ReadModuleSafeValueAO",
                    "Read Safe ValueAO error"},
        FailureCase{"WriteSafe", &ModuleOperations::WriteSafeValue, "zub_WriteModuleSafeValueAO",
                    "Write Safe ValueAO error"}),
    [](const testing::TestParamInfo<FailureCase>& c) { return std::string(c.param.name); });

// --- The value rule ------------------------------------------------------------

// Blanks around the number are those the whole-number fields skip: a pasted
// cell ends in a line break.
TEST(ValueRuleTest, AcceptsWholeDecimalNumbers) {
  // The results are compared exactly, not within a tolerance, because the parsed float has to be
  // the one the compiler makes of the same literal. The point may have digits on one side only, as
  // in ".5" and "7.".
  const struct {
    const char16_t* text;
    float value;
  } cases[] = {
      {u"3.5", 3.5f},     {u"5", 5.0f},
      {u"12.75", 12.75f}, {u"100.5", 100.5f},
      {u"-10.5", -10.5f}, {u"3.5555", 3.5555f},
      {u" 3.5\t", 3.5f},  {u"+2", 2.0f},
      {u"1e1", 10.0f},    {u"-2.5E-1", -0.25f},
      {u".5", 0.5f},      {u"7.", 7.0f},
      {u"7.5\n", 7.5f},   {u"\r\n\v\f -2\t\r\n", -2.0f},
      {u"0.1", 0.1f},  // nearest float, not a double cut down twice
  };
  for (const auto& c : cases) {
    const auto value = operations::ParseValueText(c.text);
    // Fatal, because the next line reads the value, and reading an empty optional is undefined.
    ASSERT_TRUE(value.has_value()) << fakes::Narrow(c.text);
    EXPECT_EQ(*value, c.value) << fakes::Narrow(c.text);
  }
  // -0.0f equals 0.0f, so the table's comparison could not tell them apart; only the sign bit
  // shows that the minus was kept.
  EXPECT_TRUE(std::signbit(*operations::ParseValueText(u"-0")));
}

// U+0133 among them: its low byte is the digit 3.
TEST(ValueRuleTest, RefusesEverythingElse) {
  for (const char16_t* text :
       {u"",     u"   ",   u"abc",     u"3.5V",    u"3,5",    u"1 2",     u"inf",
        u"-inf", u"nan",   u"1e39",    u"-1e39",   u"--1",    u"+-1",     u"0x10",
        u"1e",   u".",     u"+",       u"\u0663",  u"\uFF13", u"3\u00A0", u"7.5\n8",
        u"- 7",  u"7\x01", u"\u00857", u"7\u2028", u"\n\r",   u"\u0133.5"}) {
    EXPECT_FALSE(operations::ParseValueText(text).has_value()) << fakes::Narrow(text);
  }
}

TEST_F(OperationsTest, RefusedValueMakesNoCallClosesThePortAndQuotesTheText) {
  // These three operations take the value field; ClearOutput writes its zero without reading it.
  for (Operation write : {&ModuleOperations::WriteOutput, &ModuleOperations::WritePowerOnValue,
                          &ModuleOperations::WriteSafeValue}) {
    log.clear();
    dialog.texts[IDC_AO_VALUE] = u"3,5";
    try {
      Run(write);
      // Reached only if the operation returns normally. It records a failure without leaving the
      // test, so the remaining operations are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const fw::CInvalidArgException& error) {
      EXPECT_EQ(error.GetErrorMessage(),
                u"\"3,5\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
      // Named, so that the box that reports it leaves the field in sight.
      EXPECT_EQ(error.Field(), IDC_AO_VALUE);
    }
    // The port is closed even though an exception leaves the operation halfway. There is no "box"
    // entry: the operation shows nothing itself and leaves reporting to whoever catches the
    // exception.
    EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001", "read whole 1002",
                        "uart_Close(port)"}));
  }
}

TEST_F(OperationsTest, LongRefusedTextIsQuotedUpTo40Characters) {
  // 39 nines and the x make 40 characters. The x must survive and the rest must become a single
  // ellipsis, so a cut one place early or late fails.
  dialog.texts[IDC_AO_VALUE] = std::u16string(39, u'9') + u"x and more";
  try {
    Run(&ModuleOperations::WriteOutput);
    ADD_FAILURE() << "no exception";
  } catch (const fw::CInvalidArgException& error) {
    EXPECT_EQ(error.GetErrorMessage(), u"\"" + std::u16string(39, u'9') +
                                           u"x\u2026\" is not a valid AO value. Type a decimal "
                                           u"number such as 3.5 or -10.");
  }
}

TEST_F(OperationsTest, RefusalQuotesControlCharactersVisiblyOnOneLine) {
  const struct {
    // A u16string rather than a pointer, because one text contains a NUL at which a pointer would
    // end. In u"1\0002" the octal escape takes three digits, so the text is 1, NUL, 2, and its
    // length of 3 has to be given.
    std::u16string text;
    std::u16string quoted;
  } cases[] = {
      {u"7.5\n8", u"7.5\\n8"},
      {u"a\r\t\v\fb", u"a\\r\\t\\v\\fb"},
      {std::u16string(u"1\0002", 3), u"1\\x002"},
      {u"\x1B[1\x7F\u0085", u"\\x1B[1\\x7F\\x85"},
      {u"3\u20285\u2029", u"3\\u20285\\u2029"},
      {u"7\\n5", u"7\\\\n5"},  // typed, not pasted: told apart from a line break
      {u"3,5 \u00A0\u00E9", u"3,5 \u00A0\u00E9"},  // printable characters stay as they are
      // The edges of the C0 and C1 control ranges.
      {u"\x1F\x20\x7E\x7F\x9F\xA0", u"\\x1F \x7E\\x7F\\x9F\xA0"},
      // The cut never splits a character made of two UTF-16 units; one that fits stays whole.
      {std::u16string(39, u'9') + u"\U0001F600", std::u16string(39, u'9') + u"\u2026"},
      {std::u16string(38, u'9') + u"\U0001F600", std::u16string(38, u'9') + u"\U0001F600"},
      {std::u16string(38, u'9') + u"\U0001F600x",
       std::u16string(38, u'9') + u"\U0001F600\u2026"},  // whole at the cut, more after it
      // The cut counts typed characters, not escapes.
      {std::u16string(39, u'9') + u"\n\n", std::u16string(39, u'9') + u"\\n\u2026"},
  };
  for (const auto& c : cases) {
    dialog.texts[IDC_AO_VALUE] = c.text;
    try {
      Run(&ModuleOperations::WriteOutput);
      ADD_FAILURE() << "no exception for " << fakes::Narrow(c.text);
    } catch (const fw::CInvalidArgException& error) {
      EXPECT_EQ(error.GetErrorMessage(),
                u"\"" + c.quoted +
                    u"\" is not a valid AO value. Type a decimal number such as 3.5 or -10.")
          << fakes::Narrow(c.text);
    }
  }
}

// --- The integer rule -----------------------------------------------------------

TEST(IntRuleTest, LenientLeadingNumber) {
  // Where the value rule refuses, this one yields a number for any text: the leading digits, 0 if
  // there are none, or the nearest 32-bit limit. The text is cut to 19 characters before blanks
  // are skipped, so 19 spaces hide the 9 behind them, and after 18 spaces only the 9 of "98" is
  // seen. Likewise "18446744073709551616" loses its last digit and still ends at the maximum.
  const struct {
    std::u16string text;
    std::int32_t value;
  } cases[] = {
      {u"3abc", 3},
      {u"", 0},
      {u"abc", 0},
      {u"  7", 7},
      {u"\t\r\n12", 12},
      {u"-1", -1},
      {u"+5", 5},
      {u"- 5", 0},
      {u"12.9", 12},
      {std::u16string(19, u' ') + u"9", 0},
      {std::u16string(18, u' ') + u"98", 9},
      {u"2147483647", 2147483647},
      {u"2147483648", std::numeric_limits<std::int32_t>::max()},
      {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {u"-99999999999999999", std::numeric_limits<std::int32_t>::min()},
      // Beyond the 32-bit range at every length the 19 characters allow, and past 64 bits.
      {u"999999999999999999", std::numeric_limits<std::int32_t>::max()},
      {u"9999999999999999999", std::numeric_limits<std::int32_t>::max()},
      {u"9223372036854775808", std::numeric_limits<std::int32_t>::max()},
      {u"18446744073709551616", std::numeric_limits<std::int32_t>::max()},
      {u"-999999999999999999", std::numeric_limits<std::int32_t>::min()},
      {u"-9223372036854775809", std::numeric_limits<std::int32_t>::min()},
      {u"\uFF13", 0},
      {u"\u0133", 0},
      {u"1\u0133", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operations::ParseIntText(c.text), c.value) << fakes::Narrow(c.text);
  }
}

TEST_F(OperationsTest, IntegerFieldsReachTheLibraryUnchanged) {
  // This replaces the whole form, so the value field is gone; ClearOutput does not need it. The
  // parsed numbers go out with no range check: "12x" gives slot 12, the empty total 0, and channel
  // -1 stays negative. Index 4 follows the open and three reads.
  dialog.texts = {{IDC_SLOT, u"12x"}, {IDC_TOTAL_CHANNELS, u""}, {IDC_CHANNEL, u"-1"}};
  Run(&ModuleOperations::ClearOutput);
  EXPECT_EQ(log[4], "zub_WriteAO(port,12,-1,0,0)");
}

// --- Watchdog ---------------------------------------------------------------------

TEST_F(OperationsTest, ConfigureWatchdogSendsTheWholePartOfTheTimeout) {
  // The timeout follows the lenient integer rule, so "12.9" is cut to 12 rather than refused. The
  // 1 before it in the call is not the channel: only fields 1016 and 1004 are read, so that 1 and
  // the final 0 come from the operation itself.
  dialog.texts[IDC_WDT_TIMEOUT] = u"12.9";
  Run(&ModuleOperations::ConfigureWatchdog);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1004",
                      "zub_SetModuleWDTConfig(port,3,1,12,0)", "uart_Close(port)"}));
}

TEST_F(OperationsTest, ConfigureWatchdogOnAFreshFormSendsZero) {
  // An empty timeout counts as 0 and is sent; it is not treated as missing. Index 3 follows the
  // open and the two field reads.
  Run(&ModuleOperations::ConfigureWatchdog);
  EXPECT_EQ(log[3], "zub_SetModuleWDTConfig(port,3,1,0,0)");
}

TEST_F(OperationsTest, GetWatchdogConfigPutsTheUnsignedTimeoutIntoItsField) {
  // The last pair is the one that tells signed from unsigned: 0xFFFFFFFF printed as a signed
  // number would be -1.
  for (const auto& [cell, text] :
       {std::pair{25u, u"25"}, {0u, u"0"}, {0xFFFFFFFFu, u"4294967295"}}) {
    log.clear();
    library.watchdogTimeout = cell;
    Run(&ModuleOperations::GetWatchdogConfig);
    EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "zub_GetModuleWDTConfig(port,3)",
                        "uart_Close(port)", "set 1004 \"" + fakes::Narrow(text) + "\""}));
  }
  // The timeout goes to its own field, so the result box keeps its earlier text through the three
  // rounds.
  EXPECT_EQ(dialog.texts[IDC_RESULT], u"earlier");
}

TEST_F(OperationsTest, ResetAndRefreshAddressTheSlotOnly) {
  // Both runs share one log to show that nothing is kept between them: the second opens the port
  // again and reads the slot again.
  Run(&ModuleOperations::ResetWatchdog);
  Run(&ModuleOperations::RefreshWatchdog);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "zub_ResetModuleWDT(port,3)",
                      "uart_Close(port)", "uart_Open(\"\")", "read 1016",
                      "zub_RefreshModuleWDT(port,3)", "uart_Close(port)"}));
}

// --- Power-on and safe values --------------------------------------------------

const char* const kCommandSent = "uart_SendCmdExt(port,$00M................,20,reply,20)";

TEST_F(OperationsTest, ReadPowerOnValueIdentifiesTheModuleThenReads) {
  // QB484 is not the model the operation looks for, so it goes on to the read. The slot field is
  // read twice, once to select the module before the port opens and once for the read's own
  // arguments.
  library.replyBytes = "!00QB484";
  library.cellValue = 1.25f;
  Run(&ModuleOperations::ReadPowerOnValue);
  EXPECT_EQ(log,
            (Log{"read 1016", "zub_ChangeSlot(3)", "uart_Open(\"\")", kCommandSent, "read 1016",
                 "read 1000", "read 1001", "zub_ReadModulePowerOnValueAO(port,3,1,4,cell=0)",
                 "uart_Close(port)", "set 1003 \"Read PowerOn ValueAO: 1.2500\""}));
  // The trace is the handle, the command and the reply, with a CR LF after each. The command is
  // sent as 20 bytes but traced only as far as its text, $00M.
  EXPECT_EQ(Trace(), HandleLine() + "$00M\r\n!00QB484\r\n");
}

TEST_F(OperationsTest, ModelTextAnywhereInTheReplyGivesTheNoticeAndNoRead) {
  // The model text stands at the start, in the middle and at the end of these replies, so neither
  // a comparison of the whole reply nor one at a set place would do.
  for (const char* reply : {"QB482", "!00QB482W", "module QB482", "AAAAAAAAAAAAAAAQB482"}) {
    log.clear();
    library.replyBytes = reply;
    Run(&ModuleOperations::ReadPowerOnValue);
    EXPECT_EQ(log, (Log{"read 1016", "zub_ChangeSlot(3)", "uart_Open(\"\")", kCommandSent,
                        "uart_Close(port)",
                        "box ownerless type=0 caption=\"Message\" text=\"Your module is "
                        "QB482(W).\n\r\n\rThe module do not support Read_AO_Power_On function\""}))
        << reply;
  }
  // The notice is a box only; the result field is not touched when the read is left out.
  EXPECT_EQ(dialog.texts[IDC_RESULT], u"earlier");
}

TEST_F(OperationsTest, RepliesWithoutTheModelTextGoOnToTheRead) {
  // The match needs the exact letters in one piece: lower case does not count, nor does a space
  // inside. An empty reply is no obstacle either, as long as the exchange reported success.
  for (const char* reply : {"", "!00QB484", "qb482", "QB48 2", "XXXXXXXXXXXXXXXXXXQB482"}) {
    log.clear();
    library.replyBytes = reply;  // the last one is cut at 20 bytes, before its model text ends
    Run(&ModuleOperations::ReadPowerOnValue);
    ExpectPortBalanced(log);
    // Index 7 comes after the slot read and selection, the open, the exchange and the three field
    // reads.
    EXPECT_EQ(log[7], "zub_ReadModulePowerOnValueAO(port,3,1,4,cell=0)") << reply;
  }
}

TEST_F(OperationsTest, FailedExchangeStillTracesAndReadsNothing) {
  // The reply is traced before the failure ends the operation, so whatever came back can still be
  // seen. It is not searched for the model: the log shows the error box, not the notice.
  library.results["uart_SendCmdExt"] = 0;
  library.replyBytes = "garbage";
  Run(&ModuleOperations::ReadPowerOnValue);
  EXPECT_EQ(log, (Log{"read 1016", "zub_ChangeSlot(3)", "uart_Open(\"\")", kCommandSent,
                      "uart_Close(port)", ErrorBox("Read PowerOn ValueAO error")}));
  EXPECT_EQ(Trace(), HandleLine() + "$00M\r\ngarbage\r\n");
}

TEST_F(OperationsTest, TraceOfAReplyThatFillsTheBufferStopsAtItsEnd) {
  // The 26 letters overfill the 20-byte reply, leaving no zero byte to mark its end. The trace
  // must stop by length, after T, the twentieth letter.
  library.replyBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Run(&ModuleOperations::ReadPowerOnValue);
  EXPECT_EQ(Trace(), HandleLine() + "$00M\r\nABCDEFGHIJKLMNOPQRST\r\n");
}

// Someone watches the trace through a pipe while the form stays open: each query's lines are
// written through at once, not held in the stream's buffer until the program ends.
TEST_F(OperationsTest, TraceIsWrittenThroughBeforeTheReadEnds) {
  const ScratchFolder folder("mz4_ao_trace-");
  const std::filesystem::path path = folder.path() / "trace";
  // Binary mode, so that the CR LF pairs reach the file unchanged on platforms that translate line
  // ends.
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // Fully buffered, as a pipe is, with room for far more than the lines.
  ASSERT_EQ(std::setvbuf(out, nullptr, _IOFBF, 1 << 16), 0);
  library.replyBytes = "!00QB484";
  // A second set of operations on the same dialog and library; only the stream differs from the
  // fixture's.
  ModuleOperations traced{dialog, library, out};
  traced.ReadPowerOnValue();
  std::ostringstream seen;
  // The file is read while out is still open. fclose would write out the buffer and hide a missing
  // flush, so it must stay below this line.
  seen << std::ifstream(path, std::ios::binary).rdbuf();
  std::fclose(out);
  EXPECT_EQ(seen.str(), HandleLine() + "$00M\r\n!00QB484\r\n");
}

TEST_F(OperationsTest, SlotSelectionTakesTheLowEightBitsAndTheReadTheWholeSlot) {
  // 259 is 256 + 3, so its low eight bits select slot 3 while the read call still gets 259. In the
  // same way -1 becomes 255.
  dialog.texts[IDC_SLOT] = u"259";
  Run(&ModuleOperations::ReadPowerOnValue);
  EXPECT_EQ(log[1], "zub_ChangeSlot(3)");
  EXPECT_EQ(log[7], "zub_ReadModulePowerOnValueAO(port,259,1,4,cell=0)");
  log.clear();
  dialog.texts[IDC_SLOT] = u"-1";
  Run(&ModuleOperations::ReadPowerOnValue);
  EXPECT_EQ(log[1], "zub_ChangeSlot(255)");
}

TEST_F(OperationsTest, PowerOnWriteAsksNoModuleName) {
  // This reply would stop the power-on read with the notice. The write goes through because it
  // neither sends the query nor selects the slot first, as the log shows.
  library.replyBytes = "!00QB482";
  dialog.texts[IDC_SLOT] = u"5";
  Run(&ModuleOperations::WritePowerOnValue);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001", "read whole 1002",
                      "zub_WriteModulePowerOnValueAO(port,5,1,4,3.5)", "uart_Close(port)"}));
}

TEST_F(OperationsTest, SafeValueReadAndWrite) {
  // The cell differs from the 3.5 in the value field, so the -2.5000 shown can only come from the
  // library's read and not from the write before it.
  library.cellValue = -2.5f;
  Run(&ModuleOperations::WriteSafeValue);
  Run(&ModuleOperations::ReadSafeValue);
  EXPECT_EQ(log, (Log{"uart_Open(\"\")", "read 1016", "read 1000", "read 1001", "read whole 1002",
                      "zub_WriteModuleSafeValueAO(port,3,1,4,3.5)", "uart_Close(port)",
                      "uart_Open(\"\")", "read 1016", "read 1000", "read 1001",
                      "zub_ReadModuleSafeValueAO(port,3,1,4,cell=0)", "uart_Close(port)",
                      "set 1003 \"Read Safe ValueAO: -2.5000\""}));
}

}  // namespace
