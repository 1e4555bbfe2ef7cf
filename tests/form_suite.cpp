// The form's behaviour, once for every backend: each backend's form test program links this suite
// with its own driver (form_driver.h). The rack is the simulated one, in a folder of the test's
// own, except where the recording library shows the wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fakes.h"
#include "form_driver.h"
#include "framework/program_resources.h"
#include "missing_control_dialog.h"
#include "module_tool_dlg.h"
#include "operation_table.h"
#include "resource.h"

namespace {

using Steps = std::vector<FormDriver::Step>;

bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.starts_with(prefix);
}

// Writes the value with one button and reads the line back with the other.
void ExpectRoundTrip(unsigned write, unsigned read, std::u16string_view value,
                     std::u16string_view line) {
  FormDriver& d = Driver();
  d.SetText(IDC_AO_VALUE, value);
  d.Click(write);
  d.Click(read);
  EXPECT_EQ(d.Text(IDC_RESULT), line);
}

int RunForm(const Steps& steps) {
  CModuleToolDlg dialog;
  return Driver().Run(dialog, steps);
}

// The form's own fields, in tab order after the first.
constexpr unsigned kFields[] = {IDC_TOTAL_CHANNELS, IDC_CHANNEL,     IDC_AO_VALUE,
                                IDC_RESULT,         IDC_WDT_TIMEOUT, IDC_SLOT};

TEST(FormBehaviour, FreshStartShowsInitialTextsListAndFocus) {
  FormDriver& d = Driver();
  EXPECT_EQ(RunForm({[&] {
              EXPECT_EQ(d.Text(IDC_SLOT), u"3");
              EXPECT_EQ(d.Text(IDC_TOTAL_CHANNELS), u"4");
              EXPECT_EQ(d.Text(IDC_CHANNEL), u"1");
              EXPECT_EQ(d.Text(IDC_AO_VALUE), u"3.5");
              EXPECT_EQ(d.Text(IDC_RESULT), u"");
              EXPECT_EQ(d.Text(IDC_WDT_TIMEOUT), u"");
              EXPECT_EQ(d.Text(IDC_READ_POWERON), u"Read PowerOn ValueAO");
              EXPECT_EQ(d.ListItems(IDC_SLOT),
                        (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6", u"7"}));
              EXPECT_EQ(d.SelectedItem(IDC_SLOT), -1);
              EXPECT_EQ(d.FocusedControl(), IDC_TOTAL_CHANNELS);
              // Enter belongs to the form; no button takes it unless focused.
              for (const operations::OperationEntry& row : operations::OperationTable())
                EXPECT_FALSE(d.IsDefaultButton(row.controlId)) << row.controlId;
              d.Key(FormKey::kEscape);
            }}),
            2);
}

// Every control at the rectangle its dialog units give in the form's font, as the driver works
// them out on its own (the Win32 one through the system's MapDialogRect). A drop-down box's
// template height is its open list's: closed, it is no taller.
TEST(FormBehaviour, LayoutIsInDialogUnitsOfTheTemplatesFont) {
  FormDriver& d = Driver();
  RunForm({[&] {
    const PixelRect form = d.DialogUnitsToPixels({0, 0, 270, 325});
    EXPECT_EQ(d.ClientRect().width, form.width);
    EXPECT_EQ(d.ClientRect().height, form.height);
    const auto dialogs = fw::ProgramResources().dialogs;
    const auto main = std::find_if(dialogs.begin(), dialogs.end(),
                                   [](const fw::DialogTemplate& t) { return t.id == IDD_MAIN; });
    ASSERT_NE(main, dialogs.end());
    for (const fw::ControlTemplate& entry : main->controls) {
      if (entry.id == fw::IDC_STATIC) continue;  // labels share one id
      SCOPED_TRACE(entry.id);
      const PixelRect placed = d.ControlRect(entry.id);
      const PixelRect origin = d.DialogUnitsToPixels({entry.rect.x, entry.rect.y, 0, 0});
      const PixelRect size = d.DialogUnitsToPixels({0, 0, entry.rect.width, entry.rect.height});
      EXPECT_EQ(placed.left, origin.left);
      EXPECT_EQ(placed.top, origin.top);
      EXPECT_EQ(placed.width, size.width);
      if (entry.kind == fw::ControlClass::kComboBox) {
        EXPECT_LE(placed.height, size.height);
      } else {
        EXPECT_EQ(placed.height, size.height);
      }
    }
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, FieldsAreNamedByTheirLabelsForAssistiveTechnology) {
  FormDriver& d = Driver();
  RunForm({[&] {
    const struct {
      unsigned id;
      std::u16string name;
      std::u16string label;  // as shown, or empty where the field has none
    } fields[] = {
        {IDC_SLOT, u"slot", u"slot"},
        {IDC_TOTAL_CHANNELS, u"Total Channel", u"Total Channel"},
        {IDC_CHANNEL, u"The channel which is written", u"The channel\n which is written"},
        {IDC_AO_VALUE, u"AO Value(float)", u"AO Value(float)"},
        {IDC_WDT_TIMEOUT, u"WTDTimeout (0.1s)", u"WTDTimeout (0.1s)"},
        {IDC_RESULT, u"Result", u""},
    };
    for (const auto& field : fields) {
      SCOPED_TRACE(field.id);
      EXPECT_EQ(d.AccessibleName(field.id), field.name);
      EXPECT_EQ(d.AccessibleValue(field.id), d.Text(field.id));
      if (!d.LacksLabelRelations()) {
        EXPECT_EQ(d.AccessibleLabels(field.id), field.label.empty()
                                                    ? std::vector<std::u16string>{}
                                                    : std::vector<std::u16string>{field.label});
      }
    }
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, WheelTurnsTheSlotBoxOnlyWhileItHasTheKeyboardFocus) {
  FormDriver& d = Driver();
  RunForm({[&] {
             ASSERT_EQ(d.FocusedControl(), IDC_TOTAL_CHANNELS);
             for (int notches : {-1, 1}) d.Wheel(IDC_SLOT, notches);
           },
           [&] {
             EXPECT_EQ(d.Text(IDC_SLOT), u"3");
             EXPECT_EQ(d.SelectedItem(IDC_SLOT), -1);
             d.Focus(IDC_SLOT);
           },
           [&] { d.Wheel(IDC_SLOT, -1); },
           [&] {
             EXPECT_NE(d.Text(IDC_SLOT), u"3");
             d.Key(FormKey::kEscape);
           }});
}

TEST(FormBehaviour, TabFollowsTheTemplateOrderAndComesRound) {
  FormDriver& d = Driver();
  std::vector<unsigned> order;
  for (unsigned id = IDC_CHANNEL; id <= IDC_SLOT; ++id) order.push_back(id);
  order.push_back(IDC_TOTAL_CHANNELS);
  Steps steps = {[&] { d.Key(FormKey::kTab); }};
  for (std::size_t i = 0; i < order.size(); ++i) {
    steps.push_back([&d, &order, i] {
      EXPECT_EQ(d.FocusedControl(), order[i]) << "after " << i + 1 << " tabs";
      d.Key(i + 1 < order.size() ? FormKey::kTab : FormKey::kEscape);
    });
  }
  EXPECT_EQ(RunForm(steps), 2);
}

TEST(FormBehaviour, EnterInAFieldOrTheClosedSlotBoxEndsTheFormWithOk) {
  FormDriver& d = Driver();
  for (unsigned id : kFields) {
    EXPECT_EQ(RunForm({[&d, id] {
                d.Focus(id);
                d.Key(FormKey::kEnter);
              }}),
              1)
        << id;
  }
}

TEST(FormBehaviour, EnterOnAFocusedButtonClicksItAndTheCloseBoxEnds) {
  FormDriver& d = Driver();
  // A button gets the focus by Tab or by a click of the mouse.
  for (bool byMouse : {false, true}) {
    EXPECT_EQ(RunForm({[&d, byMouse] {
                         d.Focus(IDC_READ_AO, byMouse);
                         d.Key(FormKey::kEnter);
                       },
                       [&] {
                         ASSERT_TRUE(d.FormOpen());
                         EXPECT_TRUE(StartsWith(d.Text(IDC_RESULT), u"Read AO: "));
                         d.CloseForm();
                       }}),
              2)
        << "by mouse: " << byMouse;
  }
}

TEST(FormBehaviour, TypedSlotTextIsReadAsTypedAndNeverJoinsTheList) {
  FormDriver& d = Driver();
  RunForm({[&] {
    d.SetText(IDC_SLOT, u"12");
    EXPECT_EQ(d.Text(IDC_SLOT), u"12");
    // Slot 12 holds nothing, so the read fails.
    d.Click(IDC_READ_AO);
    const auto box = d.WaitBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, u"Read AO error");
    d.CloseBox(*box);
    EXPECT_EQ(d.ListItems(IDC_SLOT).size(), 7u);
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, OwnerlessErrorBoxLeavesTheFormUsable) {
  FormDriver& d = Driver();
  RunForm({[&] {
    d.SetText(IDC_CHANNEL, u"9");
    // The click comes back with the box open: no loop of the box's ran on the form's stack.
    d.Click(IDC_WRITE_AO);
    const auto box = d.WaitBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, u"Write AO error");
    EXPECT_EQ(box->caption, u"mz4_ao_poweron_safe");
    EXPECT_EQ(box->owner, BoxOwner::kNone);
    EXPECT_EQ(box->icon, BoxIcon::kNone);
    EXPECT_TRUE(box->okOnly);
    // The form answers while the box waits.
    EXPECT_TRUE(d.FormTakesInput());
    d.SetText(IDC_CHANNEL, u"1");
    d.Click(IDC_READ_AO);
    EXPECT_TRUE(StartsWith(d.Text(IDC_RESULT), u"Read AO: "));
    d.CloseBox(*box);
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, ManyOpenBoxesKeepTheFormUsableAndGoWhenItEnds) {
  FormDriver& d = Driver();
  const std::size_t many = d.ManyBoxes();
  EXPECT_EQ(RunForm({[&] {
              d.SetText(IDC_CHANNEL, u"9");
              for (std::size_t i = 0; i < many; ++i) d.Click(IDC_WRITE_AO);
              ASSERT_EQ(d.OpenBoxes(many), many);
              const auto box = d.WaitBox();
              ASSERT_TRUE(box.has_value());
              d.CloseBox(*box);
              EXPECT_EQ(d.OpenBoxes(many - 1), many - 1);
              d.SetText(IDC_CHANNEL, u"1");
              ExpectRoundTrip(IDC_WRITE_AO, IDC_READ_AO, u"6.5", u"Read AO: 6.5000");
              d.Key(FormKey::kEscape);
            }}),
            2);
  EXPECT_EQ(d.OpenBoxes(0), 0u) << "boxes outlived the form";
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

bool Inside(const PixelRect& outer, const PixelRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

// Boxes come up beside the form, each offset from the last one still open, all on the screen,
// and none over the value field, which the refusal quotes.
TEST(FormBehaviour, BoxesComeUpBesideTheFormInACascadeClearOfTheValueField) {
  FormDriver& d = Driver();
  RunForm({[&] {
             const PixelRect screen = d.ScreenArea();
             const PixelRect form = d.FormFrame();
             const PixelRect valueField = d.ControlOnScreen(IDC_AO_VALUE);
             d.SetText(IDC_CHANNEL, u"9");
             d.Click(IDC_READ_AO);
             ASSERT_TRUE(d.WaitBox().has_value());
             d.Click(IDC_READ_AO);
             std::vector<BoxView> boxes = d.OpenBoxViews(2);
             ASSERT_EQ(boxes.size(), 2u);
             std::vector<PixelRect> frames;
             for (const BoxView& box : boxes) frames.push_back(d.BoxFrame(box));
             if (frames[1].top < frames[0].top) {
               std::swap(boxes[0], boxes[1]);
               std::swap(frames[0], frames[1]);
             }
             for (std::size_t i = 0; i < 2; ++i) {
               SCOPED_TRACE(i);
               const PixelRect& frame = frames[i];
               EXPECT_EQ(boxes[i].text, u"Read AO error");
               EXPECT_TRUE(Inside(screen, frame)) << frame.left << "," << frame.top;
               EXPECT_FALSE(Overlap(frame, valueField));
               EXPECT_FALSE(Overlap(frame, form)) << "a box over the form";
             }
             EXPECT_GE(frames[0].left, form.left + form.width) << "not beside the form";
             const int dx = frames[1].left - frames[0].left;
             const int dy = frames[1].top - frames[0].top;
             EXPECT_GT(dx, 0);
             EXPECT_GT(dy, 0);
             // A third, after the second is closed, follows the first, the last one still open.
             d.CloseBox(boxes[1]);
             ASSERT_EQ(d.OpenBoxes(1), 1u);
             d.Click(IDC_READ_AO);
             std::vector<BoxView> now = d.OpenBoxViews(2);
             ASSERT_EQ(now.size(), 2u);
             const BoxView& third = now[0].handle == boxes[0].handle ? now[1] : now[0];
             const PixelRect thirdFrame = d.BoxFrame(third);
             EXPECT_EQ(thirdFrame.left, frames[0].left + dx);
             EXPECT_EQ(thirdFrame.top, frames[0].top + dy);
             for (const BoxView& box : now) d.CloseBox(box);
             EXPECT_EQ(d.OpenBoxes(0), 0u);
             // The refusal: the form's own box, beside it too, clear of the field it quotes.
             d.SetText(IDC_AO_VALUE, u"3,5");
             d.Click(IDC_WRITE_AO);
             const auto refusal = d.WaitBox();
             ASSERT_TRUE(refusal.has_value());
             EXPECT_EQ(refusal->icon, BoxIcon::kStop);
             const PixelRect frame = d.BoxFrame(*refusal);
             EXPECT_FALSE(Overlap(frame, valueField));
             EXPECT_TRUE(Inside(screen, frame)) << frame.left << "," << frame.top;
             d.CloseBox(*refusal);
           },
           [&] { d.Key(FormKey::kEscape); }});
}

TEST(FormBehaviour, RefusedValueIsReportedInTheFrameworksOwnedBoxAndChangesNothing) {
  FormDriver& d = Driver();
  std::u16string before;
  RunForm(
      {[&] {
         d.Click(IDC_READ_AO);
         before = d.Text(IDC_RESULT);
         d.SetText(IDC_AO_VALUE, u"3,5");
         d.Click(IDC_WRITE_AO);
         const auto box = d.WaitBox();
         ASSERT_TRUE(box.has_value());
         EXPECT_EQ(box->text,
                   u"\"3,5\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
         // Named after the executable, as the program's own boxes are not.
         EXPECT_EQ(box->caption, d.ExecutableStem());
         EXPECT_EQ(box->owner, BoxOwner::kForm);
         EXPECT_EQ(box->icon, BoxIcon::kStop);
         EXPECT_TRUE(box->okOnly);
         EXPECT_FALSE(d.FormTakesInput());
         d.CloseBox(*box);
       },
       [&] {
         // The form answers again once the box has gone.
         EXPECT_TRUE(d.FormTakesInput());
         EXPECT_EQ(d.Text(IDC_AO_VALUE), u"3,5");
         EXPECT_EQ(d.Text(IDC_RESULT), before);
         // The quote shows the text as typed, on one line.
         d.SetText(IDC_AO_VALUE, u"<b>7</b>\n");
         d.Click(IDC_WRITE_AO);
         const auto box = d.WaitBox();
         ASSERT_TRUE(box.has_value());
         EXPECT_EQ(
             box->text,
             u"\"<b>7</b>\\n\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
         d.CloseBox(*box);
       },
       [&] {
         ExpectRoundTrip(IDC_WRITE_AO, IDC_READ_AO, u"5", u"Read AO: 5.0000");
         d.Key(FormKey::kEscape);
       }});
}

// One round trip per operation group, through the simulated rack.
TEST(FormBehaviour, OutputButtonsWriteReadAndClear) {
  FormDriver& d = Driver();
  RunForm({[&] {
    ExpectRoundTrip(IDC_WRITE_AO, IDC_READ_AO, u"7.25", u"Read AO: 7.2500");
    d.Click(IDC_CLEAR);
    d.Click(IDC_READ_AO);
    EXPECT_EQ(d.Text(IDC_RESULT), u"Read AO: 0.0000");
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, WatchdogButtonsConfigureReadBackAndReachTheirOwnOperations) {
  FormDriver& d = Driver();
  RunForm({[&] {
    d.SetText(IDC_RESULT, u"untouched");
    d.SetText(IDC_WDT_TIMEOUT, u"25");
    d.Click(IDC_CONFIG_WDT);
    d.SetText(IDC_WDT_TIMEOUT, u"");
    d.Click(IDC_GET_WDT_CONFIG);
    EXPECT_EQ(d.Text(IDC_WDT_TIMEOUT), u"25");
    d.Click(IDC_REFRESH_WDT);
    d.Click(IDC_RESET_WDT);
    d.SetText(IDC_WDT_TIMEOUT, u"0");  // off again, so nothing trips later
    d.Click(IDC_CONFIG_WDT);
    EXPECT_EQ(d.Text(IDC_RESULT), u"untouched");
    // An empty slot shows that each button reaches its own operation.
    d.SetText(IDC_SLOT, u"2");
    const struct {
      unsigned id;
      std::u16string_view text;
    } cases[] = {{IDC_CONFIG_WDT, u"Config WDT error"},
                 {IDC_GET_WDT_CONFIG, u"Get Module WDT Config error"},
                 {IDC_RESET_WDT, u"Reset Module WDT error"},
                 {IDC_REFRESH_WDT, u"Refresh Module WDT error"}};
    for (const auto& c : cases) {
      d.Click(c.id);
      const auto box = d.WaitBox();
      ASSERT_TRUE(box.has_value()) << c.id;
      EXPECT_EQ(box->text, c.text);
      d.CloseBox(*box);
    }
    EXPECT_EQ(d.Text(IDC_WDT_TIMEOUT), u"0");
    d.Key(FormKey::kEscape);
  }});
}

TEST(FormBehaviour, PowerOnAndSafeValuesRoundTripAndTheModelWithoutTheReadGetsANotice) {
  FormDriver& d = Driver();
  RunForm({[&] {
    ExpectRoundTrip(IDC_WRITE_POWERON, IDC_READ_POWERON, u"2.5", u"Read PowerOn ValueAO: 2.5000");
    ExpectRoundTrip(IDC_WRITE_SAFE, IDC_READ_SAFE, u"-1.5", u"Read Safe ValueAO: -1.5000");
    d.SetText(IDC_SLOT, u"5");
    d.Click(IDC_READ_POWERON);
    const auto box = d.WaitBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text,
              u"Your module is QB482(W).\n\r\n\rThe module do not support Read_AO_Power_On "
              u"function");
    EXPECT_EQ(box->caption, u"Message");
    EXPECT_EQ(box->owner, BoxOwner::kNone);
    EXPECT_EQ(box->icon, BoxIcon::kNone);
    // The form answers while the notice waits.
    d.Click(IDC_READ_SAFE);
    EXPECT_EQ(d.Text(IDC_RESULT), u"Read Safe ValueAO: 0.0000");
    d.CloseBox(*box);
    d.Key(FormKey::kEscape);
  }});
}

// The library calls of a log, without the dialog services.
std::vector<std::string> LibraryCalls(const fakes::Log& log) {
  std::vector<std::string> calls;
  for (const std::string& entry : log) {
    if (entry.starts_with("uart_") || entry.starts_with("zub_")) calls.push_back(entry);
  }
  return calls;
}

// What each button calls, on the form's initial texts (slot 3, total channels 4, channel 1,
// value 3.5, an empty timeout), written out here rather than taken from the operation table, so
// that a button wired to another button's operation fails.
struct ButtonCalls {
  unsigned id;
  std::vector<std::string> calls;
};

std::vector<std::string> OnOnePort(std::vector<std::string> calls) {
  calls.insert(calls.begin(), "uart_Open(\"\")");
  calls.push_back("uart_Close(port)");
  return calls;
}

const std::vector<ButtonCalls>& ButtonWiring() {
  static const std::vector<ButtonCalls> wiring = {
      {IDC_WRITE_AO, OnOnePort({"zub_WriteAO(port,3,1,4,3.5)"})},
      {IDC_CLEAR, OnOnePort({"zub_WriteAO(port,3,1,4,0)"})},
      {IDC_READ_AO, OnOnePort({"zub_ReadAO(port,3,1,4,cell=0)"})},
      {IDC_CONFIG_WDT, OnOnePort({"zub_SetModuleWDTConfig(port,3,1,0,0)"})},
      {IDC_GET_WDT_CONFIG, OnOnePort({"zub_GetModuleWDTConfig(port,3)"})},
      {IDC_RESET_WDT, OnOnePort({"zub_ResetModuleWDT(port,3)"})},
      {IDC_REFRESH_WDT, OnOnePort({"zub_RefreshModuleWDT(port,3)"})},
      // The module is asked its name first, on the slot it is in.
      {IDC_READ_POWERON,
       [] {
         std::vector<std::string> calls =
             OnOnePort({"uart_SendCmdExt(port,$00M................,20,reply,20)",
                        "zub_ReadModulePowerOnValueAO(port,3,1,4,cell=0)"});
         calls.insert(calls.begin(), "zub_ChangeSlot(3)");
         return calls;
       }()},
      {IDC_WRITE_POWERON, OnOnePort({"zub_WriteModulePowerOnValueAO(port,3,1,4,3.5)"})},
      {IDC_READ_SAFE, OnOnePort({"zub_ReadModuleSafeValueAO(port,3,1,4,cell=0)"})},
      {IDC_WRITE_SAFE, OnOnePort({"zub_WriteModuleSafeValueAO(port,3,1,4,3.5)"})},
  };
  return wiring;
}

TEST(FormBehaviour, EveryButtonMakesItsOwnCallsAndNoButtonIsLeftUnwired) {
  FormDriver& d = Driver();
  for (const ButtonCalls& button : ButtonWiring()) {
    SCOPED_TRACE(button.id);
    fakes::Log log;
    fakes::RecordingLibrary library(log);
    CModuleToolDlg dialog(library);
    d.Run(dialog, {[&d, &button] {
            d.Click(button.id);
            d.Key(FormKey::kEscape);
          }});
    EXPECT_EQ(LibraryCalls(log), button.calls);
  }
  // The form has no button beyond these that runs an operation.
  std::set<unsigned> wired;
  for (const ButtonCalls& button : ButtonWiring()) wired.insert(button.id);
  for (const operations::OperationEntry& row : operations::OperationTable())
    EXPECT_TRUE(wired.contains(row.controlId)) << row.controlId << " has no expected calls here";
}

// The end hides the form at once, from inside a command as from anywhere else; the run then
// returns the result it was given.
TEST(FormBehaviour, EndingTheFormHidesItAtOnceAndTheRunReturnsItsResult) {
  FormDriver& d = Driver();
  CModuleToolDlg dialog;
  EXPECT_EQ(d.Run(dialog, {[&] {
                    dialog.EndDialog(7);
                    EXPECT_FALSE(d.FormOpen()) << "the form stays on the screen after its end";
                  }}),
            7);
}

// A form whose template or controls are missing cannot run.
TEST(FormBehaviour, MissingTemplateOrControlEndsTheRunWithMinusOne) {
  fw::CDialog noTemplate(999);
  EXPECT_EQ(noTemplate.DoModal(), -1);
  MissingControlDialog missingControl;
  EXPECT_EQ(missingControl.DoModal(), -1);
  EXPECT_FALSE(Driver().FormOpen());
}

}  // namespace
