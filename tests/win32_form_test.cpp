// The main form through the Win32 backend, in process, on the simulated rack.
// The form's own loop runs each step of a script from a timer; keys are
// posted to the focus, so they pass through the loop's dialog keyboard handling.
#include "windows_api.h"
// windows_api.h first: the framework's names stay its own
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/winapp.h"
#include "missing_control_dialog.h"
#include "module_tool_dlg.h"
#include "resource.h"

namespace {

using fw::BS_DEFPUSHBUTTON, fw::IDC_STATIC, fw::IDCANCEL, fw::IDOK, fw::WS_EX_APPWINDOW;

fw::CWinApp testApp;

constexpr wchar_t kTitle[] = L"mz4_ao_poweron_safe";

std::wstring WindowText(HWND window) {
  wchar_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

HWND FormWindow() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        if (IsWindowVisible(window) && WindowText(window) == kTitle &&
            GetWindow(window, GW_OWNER) == nullptr) {
          reinterpret_cast<Search*>(data)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Control(unsigned id) { return GetDlgItem(FormWindow(), static_cast<int>(id)); }
std::wstring Text(unsigned id) { return WindowText(Control(id)); }
void SetText(unsigned id, const wchar_t* text) { SetWindowTextW(Control(id), text); }
void Click(unsigned id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }

// Every visible message box of this process, the form aside.
std::vector<HWND> OpenBoxes() {
  struct Search {
    HWND form;
    std::vector<HWND> found;
  } search{FormWindow(), {}};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (window != s->form && process == GetCurrentProcessId() && IsWindowVisible(window) &&
            ClassOf(window) == L"#32770")
          s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A visible message box of this process other than the form, if any.
HWND OpenBox() {
  const std::vector<HWND> boxes = OpenBoxes();
  return boxes.empty() ? nullptr : boxes.front();
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != 0;
}

bool Inside(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Takes in messages sent from other threads while waiting, as a loop would.
void Wait(DWORD milliseconds) {
  const DWORD until = GetTickCount() + milliseconds;
  MSG message;
  while (static_cast<long>(until - GetTickCount()) > 0) {
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(5);
  }
}

HWND WaitBox() {
  for (int i = 0; i < 400; ++i) {
    if (HWND box = OpenBox(); box != nullptr) return box;
    Wait(10);
  }
  return nullptr;
}

std::wstring BoxText(HWND box) {
  wchar_t buffer[512] = {};
  GetDlgItemTextW(box, 0xFFFF, buffer, 512);
  return buffer;
}

bool HasVisibleIcon(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Static" && IsWindowVisible(child) &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
      return true;
  }
  return false;
}

void CloseBox(HWND box) {
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Wait(10);
  EXPECT_FALSE(IsWindow(box) && IsWindowVisible(box)) << "the box stays open";
}

// To the focus; once a box has closed, the form is activated again first, as
// the window manager or the operator's click would.
void Key(WPARAM key) {
  HWND focus = GetFocus();
  for (int i = 0; i < 100 && focus == nullptr; ++i) {
    SetForegroundWindow(FormWindow());
    Wait(10);
    focus = GetFocus();
  }
  ASSERT_NE(focus, nullptr) << "the form does not take the keyboard";
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

// Runs the form and its script, one step per timer tick, and returns the
// form's result. A script that leaves the form open fails the test.
using Script = std::vector<std::function<void()>>;
struct Run {
  const Script* script;
  CModuleToolDlg* dialog;
  std::size_t next = 0;
};
Run* running = nullptr;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (running == nullptr) return;
  if (running->next < running->script->size()) {
    if (running->next == 0) {
      EXPECT_NE(FormWindow(), nullptr);
    }
    (*running->script)[running->next++]();
  } else if (FormWindow() != nullptr) {
    ADD_FAILURE() << "the form is still open";
    running->dialog->EndDialog(99);
  }
}

int RunForm(const Script& script) {
  CModuleToolDlg dialog;
  Run run{&script, &dialog};
  running = &run;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
  const int result = dialog.DoModal();
  KillTimer(nullptr, timer);
  running = nullptr;
  EXPECT_EQ(run.next, script.size()) << "the form ended before its script";
  return result;
}

std::wstring ListItem(HWND combo, int index) {
  wchar_t buffer[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

TEST(Win32FormTest, FreshStartShowsControlsTextsListAndFocus) {
  EXPECT_EQ(RunForm({[] {
              const HWND form = FormWindow();
              EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
              // Every control of the template, in its order, of its own window class.
              const struct {
                unsigned id;
                const wchar_t* kind;
              } order[] = {
                  {IDC_STATIC, L"Static"}, {IDC_STATIC, L"Static"}, {IDC_STATIC, L"Static"},
                  {IDC_STATIC, L"Static"}, {IDC_STATIC, L"Static"}, {1000, L"Edit"},
                  {1001, L"Edit"},         {1002, L"Edit"},         {1003, L"Edit"},
                  {1004, L"Edit"},         {1005, L"Button"},       {1006, L"Button"},
                  {1007, L"Button"},       {1008, L"Button"},       {1009, L"Button"},
                  {1010, L"Button"},       {1011, L"Button"},       {1012, L"Button"},
                  {1013, L"Button"},       {1014, L"Button"},       {1015, L"Button"},
                  {1016, L"ComboBox"}};
              HWND child = GetWindow(form, GW_CHILD);
              for (const auto& expected : order) {
                ASSERT_NE(child, nullptr);
                EXPECT_EQ(GetDlgCtrlID(child), static_cast<int>(expected.id));
                EXPECT_EQ(ClassOf(child), expected.kind) << expected.id;
                EXPECT_TRUE(IsWindowVisible(child) && IsWindowEnabled(child)) << expected.id;
                if (expected.id >= IDC_WRITE_AO && expected.id <= IDC_WRITE_SAFE) {
                  EXPECT_FALSE(GetWindowLongW(child, GWL_STYLE) & BS_DEFPUSHBUTTON);
                }
                child = GetWindow(child, GW_HWNDNEXT);
              }
              EXPECT_EQ(WindowText(GetWindow(form, GW_CHILD)), L"slot");
              EXPECT_EQ(Text(IDC_READ_POWERON), L"Read PowerOn ValueAO");
              EXPECT_EQ(Text(IDC_SLOT), L"3");
              EXPECT_EQ(Text(IDC_TOTAL_CHANNELS), L"4");
              EXPECT_EQ(Text(IDC_CHANNEL), L"1");
              EXPECT_EQ(Text(IDC_AO_VALUE), L"3.5");
              EXPECT_EQ(Text(IDC_RESULT), L"");
              EXPECT_EQ(Text(IDC_WDT_TIMEOUT), L"");
              const HWND slot = Control(IDC_SLOT);
              ASSERT_EQ(SendMessageW(slot, CB_GETCOUNT, 0, 0), 7);
              for (int i = 0; i < 7; ++i) EXPECT_EQ(ListItem(slot, i), std::to_wstring(i + 1));
              EXPECT_EQ(SendMessageW(slot, CB_GETCURSEL, 0, 0), CB_ERR);
              EXPECT_EQ(GetFocus(), Control(IDC_TOTAL_CHANNELS));
              EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
              EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_SMALL, 0), 0);
              EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0),
                        SendMessageW(form, WM_GETICON, ICON_SMALL, 0));
              Key(VK_ESCAPE);
            }}),
            2);
}

TEST(Win32FormTest, LayoutIsInDialogUnitsOfTheTemplatesFont) {
  RunForm({[] {
    const HWND form = FormWindow();
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    RECT expected = {0, 0, 270, 325};
    MapDialogRect(form, &expected);
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    RECT button = {161, 49, 161 + 86, 49 + 22};
    MapDialogRect(form, &button);
    RECT placed;
    GetWindowRect(Control(IDC_READ_POWERON), &placed);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, button.left);
    EXPECT_EQ(placed.top, button.top);
    EXPECT_EQ(placed.right, button.right);
    EXPECT_EQ(placed.bottom, button.bottom);
    Key(VK_ESCAPE);
  }});
}

// The control holding the focus; the slot box holds it in its edit field.
unsigned FocusedControl() {
  HWND focus = GetFocus();
  if (focus != nullptr && GetParent(focus) != FormWindow()) focus = GetParent(focus);
  return static_cast<unsigned>(GetDlgCtrlID(focus));
}

TEST(Win32FormTest, TabFollowsTheTemplateOrderAndReachesTheSlotBoxLast) {
  std::vector<unsigned> order;
  for (unsigned id = IDC_CHANNEL; id <= IDC_SLOT; ++id) order.push_back(id);
  order.push_back(IDC_TOTAL_CHANNELS);
  Script script = {[] { Key(VK_TAB); }};
  for (std::size_t i = 0; i < order.size(); ++i) {
    script.push_back([&order, i] {
      EXPECT_EQ(FocusedControl(), order[i]) << "after " << i + 1 << " tabs";
      Key(i + 1 < order.size() ? VK_TAB : VK_ESCAPE);
    });
  }
  EXPECT_EQ(RunForm(script), 2);
}

TEST(Win32FormTest, EnterInAFieldOrTheClosedSlotBoxEndsTheFormWithOk) {
  for (unsigned id :
       {IDC_TOTAL_CHANNELS, IDC_CHANNEL, IDC_AO_VALUE, IDC_RESULT, IDC_WDT_TIMEOUT, IDC_SLOT}) {
    EXPECT_EQ(RunForm({[id] {
                SendMessageW(FormWindow(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)),
                             TRUE);
                Key(VK_RETURN);
              }}),
              1)
        << id;
  }
}

TEST(Win32FormTest, EnterOnAFocusedButtonClicksItAndTheCloseBoxEnds) {
  // A button gets the focus by Tab or by a click of the mouse.
  for (bool byMouse : {false, true}) {
    EXPECT_EQ(RunForm({[byMouse] {
                         if (byMouse) {
                           SetFocus(Control(IDC_READ_AO));
                         } else {
                           SendMessageW(FormWindow(), WM_NEXTDLGCTL,
                                        reinterpret_cast<WPARAM>(Control(IDC_READ_AO)), TRUE);
                         }
                         Key(VK_RETURN);
                       },
                       [] {
                         ASSERT_NE(FormWindow(), nullptr);
                         EXPECT_EQ(Text(IDC_RESULT).rfind(L"Read AO: ", 0), 0u) << Text(IDC_RESULT);
                         PostMessageW(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
                       }}),
              2)
        << "by mouse: " << byMouse;
  }
}

TEST(Win32FormTest, WriteReadAndClearWorkOnTheSimulatedRack) {
  RunForm({[] {
    SetText(IDC_AO_VALUE, L"7.25");
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), L"Read AO: 7.2500");
    Click(IDC_CLEAR);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), L"Read AO: 0.0000");
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, TypedSlotTextIsReadAsTypedAndNeverJoinsTheList) {
  RunForm({[] {
    SetText(IDC_SLOT, L"12");
    EXPECT_EQ(Text(IDC_SLOT), L"12");
    // Slot 12 holds nothing, so the read fails.
    Click(IDC_READ_AO);
    const HWND box = WaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"Read AO error");
    CloseBox(box);
    EXPECT_EQ(SendMessageW(Control(IDC_SLOT), CB_GETCOUNT, 0, 0), 7);
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, OwnerlessErrorBoxLeavesTheFormUsable) {
  RunForm({[] {
    SetText(IDC_CHANNEL, L"9");
    Click(IDC_WRITE_AO);
    // The click has returned with the box open: no loop of the box's ran here.
    const HWND box = WaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"Write AO error");
    EXPECT_EQ(WindowText(box), kTitle);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_NE(GetWindowThreadProcessId(box, nullptr), GetCurrentThreadId());
    EXPECT_FALSE(HasVisibleIcon(box));
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    // The form answers while the box waits.
    EXPECT_TRUE(IsWindowEnabled(FormWindow()));
    SetText(IDC_CHANNEL, L"1");
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT).rfind(L"Read AO: ", 0), 0u) << Text(IDC_RESULT);
    CloseBox(box);
    Key(VK_ESCAPE);
  }});
}

// Boxes come up beside the form, each offset from the last one still open, on the screen, and
// none over the value field, which the refusal quotes.
TEST(Win32FormTest, BoxesComeUpBesideTheFormInACascadeClearOfTheValueField) {
  RunForm({[] {
    RECT screen{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    const RECT form = WindowRect(FormWindow());
    const RECT valueField = WindowRect(Control(IDC_AO_VALUE));
    SetText(IDC_CHANNEL, L"9");
    Click(IDC_READ_AO);
    ASSERT_NE(WaitBox(), nullptr);
    Click(IDC_READ_AO);
    std::vector<HWND> boxes;
    for (int i = 0; i < 200 && (boxes = OpenBoxes()).size() < 2; ++i) Wait(10);
    ASSERT_EQ(boxes.size(), 2u);
    Wait(200);  // each box is moved as it is first activated
    std::sort(boxes.begin(), boxes.end(),
              [](HWND a, HWND b) { return WindowRect(a).top < WindowRect(b).top; });
    for (HWND box : boxes) {
      const RECT frame = WindowRect(box);
      EXPECT_EQ(BoxText(box), L"Read AO error");
      EXPECT_TRUE(Inside(screen, frame)) << frame.left << "," << frame.top;
      EXPECT_FALSE(Overlap(frame, valueField));
      EXPECT_FALSE(Overlap(frame, form)) << "a box over the form";
    }
    EXPECT_GE(WindowRect(boxes[0]).left, form.right) << "not beside the form";
    EXPECT_GT(WindowRect(boxes[1]).left, WindowRect(boxes[0]).left);
    EXPECT_GT(WindowRect(boxes[1]).top, WindowRect(boxes[0]).top);
    for (HWND box : boxes) CloseBox(box);
    SetText(IDC_AO_VALUE, L"3,5");
    Click(IDC_WRITE_AO);
    const HWND refusal = WaitBox();
    ASSERT_NE(refusal, nullptr);
    Wait(200);
    EXPECT_FALSE(Overlap(WindowRect(refusal), valueField));
    EXPECT_TRUE(Inside(screen, WindowRect(refusal)));
    CloseBox(refusal);
    for (int i = 0; i < 100 && !IsWindowEnabled(FormWindow()); ++i) Wait(10);
    SetText(IDC_AO_VALUE, L"3.5");
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, RefusedValueIsReportedInTheFrameworksOwnedBoxAndChangesNothing) {
  RunForm({[] {
    Click(IDC_READ_AO);
    const std::wstring before = Text(IDC_RESULT);
    SetText(IDC_AO_VALUE, L"3,5");
    Click(IDC_WRITE_AO);
    const HWND box = WaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box),
              L"\"3,5\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
    // Named after the executable, as the program's own boxes are not.
    EXPECT_EQ(WindowText(box), L"win32_form_test");
    EXPECT_EQ(GetWindow(box, GW_OWNER), FormWindow());
    EXPECT_TRUE(HasVisibleIcon(box));
    EXPECT_FALSE(IsWindowEnabled(FormWindow()));
    CloseBox(box);
    // The box's thread gives the form back as the box goes.
    for (int i = 0; i < 100 && !IsWindowEnabled(FormWindow()); ++i) Wait(10);
    EXPECT_TRUE(IsWindowEnabled(FormWindow()));
    EXPECT_EQ(Text(IDC_AO_VALUE), L"3,5");
    EXPECT_EQ(Text(IDC_RESULT), before);
    SetText(IDC_AO_VALUE, L"5");
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), L"Read AO: 5.0000");
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, WatchdogButtonsConfigureReadBackAndReachTheirOwnOperations) {
  RunForm({[] {
    SetText(IDC_RESULT, L"untouched");
    SetText(IDC_WDT_TIMEOUT, L"25");
    Click(IDC_CONFIG_WDT);
    SetText(IDC_WDT_TIMEOUT, L"");
    Click(IDC_GET_WDT_CONFIG);
    EXPECT_EQ(Text(IDC_WDT_TIMEOUT), L"25");
    Click(IDC_REFRESH_WDT);
    Click(IDC_RESET_WDT);
    SetText(IDC_WDT_TIMEOUT, L"0");  // off again, so nothing trips later
    Click(IDC_CONFIG_WDT);
    EXPECT_EQ(Text(IDC_RESULT), L"untouched");
    SetText(IDC_SLOT, L"2");
    const struct {
      unsigned id;
      const wchar_t* text;
    } cases[] = {{IDC_CONFIG_WDT, L"Config WDT error"},
                 {IDC_GET_WDT_CONFIG, L"Get Module WDT Config error"},
                 {IDC_RESET_WDT, L"Reset Module WDT error"},
                 {IDC_REFRESH_WDT, L"Refresh Module WDT error"}};
    for (const auto& c : cases) {
      Click(c.id);
      const HWND box = WaitBox();
      ASSERT_NE(box, nullptr) << c.id;
      EXPECT_EQ(BoxText(box), c.text);
      CloseBox(box);
    }
    EXPECT_EQ(Text(IDC_WDT_TIMEOUT), L"0");
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, PowerOnAndSafeValuesRoundTripAndTheModelWithoutTheReadGetsANotice) {
  RunForm({[] {
    SetText(IDC_AO_VALUE, L"2.5");
    Click(IDC_WRITE_POWERON);
    Click(IDC_READ_POWERON);
    EXPECT_EQ(Text(IDC_RESULT), L"Read PowerOn ValueAO: 2.5000");
    SetText(IDC_AO_VALUE, L"-1.5");
    Click(IDC_WRITE_SAFE);
    Click(IDC_READ_SAFE);
    EXPECT_EQ(Text(IDC_RESULT), L"Read Safe ValueAO: -1.5000");
    SetText(IDC_SLOT, L"5");
    Click(IDC_READ_POWERON);
    const HWND box = WaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box),
              L"Your module is QB482(W).\n\r\n\rThe module do not support Read_AO_Power_On "
              L"function");
    EXPECT_EQ(WindowText(box), L"Message");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    Click(IDC_READ_SAFE);
    EXPECT_EQ(Text(IDC_RESULT), L"Read Safe ValueAO: 0.0000");
    CloseBox(box);
    Key(VK_ESCAPE);
  }});
}

TEST(Win32FormTest, DecimalCommaLocaleChangesNoNumber) {
  ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 3.5);
  ASSERT_STREQ(probe, "3,5");
  RunForm({[] {
    SetText(IDC_AO_VALUE, L"-2.25");
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), L"Read AO: -2.2500");
    Key(VK_ESCAPE);
  }});
  std::setlocale(LC_ALL, "C");
}

// A form whose template or controls are missing cannot run.
TEST(Win32FormTest, MissingTemplateOrControlEndsTheRunWithMinusOne) {
  fw::CDialog noTemplate(999);
  EXPECT_EQ(noTemplate.DoModal(), -1);
  MissingControlDialog missingControl;
  EXPECT_EQ(missingControl.DoModal(), -1);
  EXPECT_EQ(FormWindow(), nullptr);
}

// The trace lines carry their own CR LF: standard output must not add a CR.
TEST(Win32ProgramTest, StandardOutputIsBinary) {
  EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
}

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Win32ProgramTest, IconResourceHoldsNineImagesAndVersionIsTheProjects) {
  const HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* header = static_cast<const WORD*>(LockResource(LoadResource(nullptr, group)));
  ASSERT_EQ(header[2], 9);
  const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 3);
  std::vector<std::pair<int, int>> images;
  for (int i = 0; i < 9; ++i)
    images.emplace_back(entries[i].width == 0 ? 256 : entries[i].width, entries[i].bitCount);
  std::sort(images.begin(), images.end());
  EXPECT_EQ(
      images,
      (std::vector<std::pair<int, int>>{
          {16, 4}, {16, 8}, {16, 24}, {32, 4}, {32, 8}, {32, 24}, {48, 4}, {48, 8}, {48, 24}}));
  EXPECT_NE(testApp.LoadIcon(IDR_MAINFRAME), nullptr);

  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::vector<BYTE> block(GetFileVersionInfoSizeW(path, nullptr));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\OriginalFilename",
                             reinterpret_cast<void**>(&text), &size));
  EXPECT_STREQ(text, L"mz4_ao_poweron_safe.exe");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  fw::AfxWinInit(argc, argv);
  return RUN_ALL_TESTS();
}
