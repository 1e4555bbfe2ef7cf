// The form through the Win32 backend, in process, on the simulated rack: the shared behaviour
// suite's driver, and what belongs to Win32 alone (window classes, the icon resource, the version
// block, standard output). The form's own loop runs each step from a timer; keys are posted to
// the focus, so they pass through the loop's dialog keyboard handling.
#include "windows_api.h"
// windows_api.h first: the framework's names stay its own
#include <commctrl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "form_driver.h"
#include "framework/program_resources.h"
#include "framework/winapp.h"
#include "module_tool_dlg.h"
#include "resource.h"
#include "win32_accessible_name.h"

namespace {

using fw::BS_DEFPUSHBUTTON, fw::IDC_STATIC, fw::IDCANCEL, fw::IDOK, fw::WS_EX_APPWINDOW;

fw::CWinApp testApp;

constexpr wchar_t kTitle[] = L"mz4_ao_poweron_safe";

std::u16string FromWide(const std::wstring& text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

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

PixelRect FromRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

PixelRect ScreenRectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return FromRect(rect);
}

// The visible message boxes of this process, other than the form.
std::vector<HWND> Boxes() {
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
            ClassOf(window) == L"#32770") {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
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

HICON BoxIconOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) != L"Static" || !IsWindowVisible(child)) continue;
    if (const LRESULT icon = SendMessageW(child, STM_GETICON, 0, 0); icon != 0)
      return reinterpret_cast<HICON>(icon);
  }
  return nullptr;
}

class Win32FormDriver final : public FormDriver {
 public:
  int Run(fw::CDialog& dialog, const std::vector<Step>& steps) override {
    Running run{&steps, &dialog};
    running_ = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
    const int result = dialog.DoModal();
    KillTimer(nullptr, timer);
    running_ = nullptr;
    EXPECT_EQ(run.next, steps.size()) << "the form ended before its steps";
    return result;
  }
  bool FormOpen() override { return FormWindow() != nullptr; }

  std::u16string Text(unsigned id) override { return FromWide(WindowText(Control(id))); }
  void SetText(unsigned id, std::u16string_view text) override {
    SetWindowTextW(Control(id), std::wstring(text.begin(), text.end()).c_str());
  }
  void Click(unsigned id) override { SendMessageW(Control(id), BM_CLICK, 0, 0); }
  void Focus(unsigned id, bool byMouse) override {
    if (byMouse) {
      SetFocus(Control(id));
    } else {
      SendMessageW(FormWindow(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
    }
  }
  unsigned FocusedControl() override {
    // A form just shown has the focus only once the window manager has activated it, which a
    // loaded machine may take a while to do.
    HWND focus = GetFocus();
    for (int i = 0; i < 100 && focus == nullptr; ++i) {
      Wait(10);
      focus = GetFocus();
    }
    // The slot box holds the focus in its edit field.
    if (focus != nullptr && GetParent(focus) != FormWindow()) focus = GetParent(focus);
    return focus != nullptr && GetParent(focus) == FormWindow()
               ? static_cast<unsigned>(GetDlgCtrlID(focus))
               : 0;
  }
  // To the focus; once a box has closed, the form is activated again first, as the window
  // manager or the operator's click would.
  void Key(FormKey key) override {
    HWND focus = GetFocus();
    for (int i = 0; i < 100 && focus == nullptr; ++i) {
      SetForegroundWindow(FormWindow());
      Wait(10);
      focus = GetFocus();
    }
    ASSERT_NE(focus, nullptr) << "the form does not take the keyboard";
    const WPARAM code = key == FormKey::kTab     ? VK_TAB
                        : key == FormKey::kEnter ? VK_RETURN
                                                 : VK_ESCAPE;
    PostMessageW(focus, WM_KEYDOWN, code, 1);
    PostMessageW(focus, WM_KEYUP, code, 0xC0000001);
  }
  void CloseForm() override { PostMessageW(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }
  std::vector<std::u16string> ListItems(unsigned id) override {
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(Control(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t buffer[64] = {};
      SendMessageW(Control(id), CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(buffer));
      items.push_back(FromWide(buffer));
    }
    return items;
  }
  int SelectedItem(unsigned id) override {
    const LRESULT selected = SendMessageW(Control(id), CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
  }
  bool IsDefaultButton(unsigned id) override {
    return (GetWindowLongW(Control(id), GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
  }

  PixelRect ClientRect() override {
    RECT client;
    GetClientRect(FormWindow(), &client);
    return FromRect(client);
  }
  PixelRect ControlRect(unsigned id) override {
    RECT placed;
    GetWindowRect(Control(id), &placed);
    MapWindowPoints(nullptr, FormWindow(), reinterpret_cast<POINT*>(&placed), 2);
    return FromRect(placed);
  }
  // As the dialog manager places a control: its origin and its size, each mapped on its own.
  PixelRect DialogUnitsToPixels(PixelRect units) override {
    RECT rect = {units.left, units.top, units.width, units.height};
    MapDialogRect(FormWindow(), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }

  PixelRect ScreenArea() override {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return FromRect(area);
  }
  PixelRect FormFrame() override { return ScreenRectOf(FormWindow()); }
  PixelRect ControlOnScreen(unsigned id) override { return ScreenRectOf(Control(id)); }
  // A box is moved as it is first activated, a moment after it shows.
  PixelRect BoxFrame(const BoxView& box) override {
    Wait(200);
    return ScreenRectOf(static_cast<HWND>(const_cast<void*>(box.handle)));
  }

  std::optional<BoxView> WaitBox() override {
    for (int i = 0; i < 400; ++i) {
      if (const std::vector<HWND> boxes = Boxes(); !boxes.empty()) return View(boxes.front());
      Wait(10);
    }
    return std::nullopt;
  }
  void CloseBox(const BoxView& view) override {
    const auto box = static_cast<HWND>(const_cast<void*>(view.handle));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Wait(10);
    EXPECT_FALSE(IsWindow(box) && IsWindowVisible(box)) << "the box stays open";
    // The box's thread gives the form back as the box goes.
    if (view.owner == BoxOwner::kForm) {
      for (int i = 0; i < 100 && !IsWindowEnabled(FormWindow()); ++i) Wait(10);
    }
  }
  std::size_t OpenBoxes(std::size_t expected) override { return OpenWindows(expected).size(); }
  std::vector<BoxView> OpenBoxViews(std::size_t expected) override {
    std::vector<BoxView> views;
    for (HWND box : OpenWindows(expected)) views.push_back(View(box));
    return views;
  }
  bool FormTakesInput() override { return IsWindowEnabled(FormWindow()) != FALSE; }
  std::u16string ExecutableStem() override { return u"win32_form_test"; }
  // Each on a thread of its own. With 200 such threads open, Wine 8 now and then deadlocks inside
  // itself as the boxes come up (seen about 1 round in 15 to 30, both bitnesses): the boxes'
  // count is Wine's limit here, not the program's.
  std::size_t ManyBoxes() override { return 64; }

  std::optional<std::string> LacksLabelRelations() override {
    return "MSAA, which Windows screen readers read these controls through, has no relation "
           "from a field to its label: the field carries the label's text as its name";
  }
  void Wheel(unsigned id, int notches) override {
    RECT rect;
    GetWindowRect(Control(id), &rect);
    PostMessageW(Control(id), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * notches),
                 MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  }
  // Through MSAA, as a screen reader asks: the control's client object.
  std::u16string AccessibleName(unsigned id) override {
    return FromWide(::AccessibleName(Control(id)));
  }
  std::u16string AccessibleValue(unsigned id) override {
    return FromWide(::AccessibleValue(Control(id)));
  }
  std::vector<std::u16string> AccessibleLabels(unsigned) override { return {}; }

 private:
  struct Running {
    const std::vector<Step>* steps;
    fw::CDialog* dialog;
    std::size_t next = 0;
  };
  static inline Running* running_ = nullptr;

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (running_ == nullptr) return;
    if (running_->next < running_->steps->size()) {
      if (running_->next == 0) {
        EXPECT_NE(FormWindow(), nullptr);
      }
      (*running_->steps)[running_->next++]();
    } else if (FormWindow() != nullptr) {
      ADD_FAILURE() << "the form is still open";
      running_->dialog->EndDialog(99);
    }
  }

  // Boxes come up one at a time, some 50 ms each under Wine: 200 of them take seconds.
  static std::vector<HWND> OpenWindows(std::size_t expected) {
    std::vector<HWND> open = Boxes();
    for (int i = 0; i < 3000 && open.size() != expected; ++i) {
      Wait(10);
      open = Boxes();
    }
    return open;
  }

  static BoxView View(HWND box) {
    const HWND owner = GetWindow(box, GW_OWNER);
    const HICON icon = BoxIconOf(box);
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    return {box,
            FromWide(text),
            FromWide(WindowText(box)),
            owner == nullptr        ? BoxOwner::kNone
            : owner == FormWindow() ? BoxOwner::kForm
                                    : BoxOwner::kOther,
            icon == nullptr                        ? BoxIcon::kNone
            : icon == LoadIconW(nullptr, IDI_HAND) ? BoxIcon::kStop
                                                   : BoxIcon::kOther,
            GetDlgItem(box, IDOK) != nullptr && GetDlgItem(box, IDCANCEL) == nullptr};
  }
};

void Escape() { Driver().Key(FormKey::kEscape); }

int RunForm(const std::vector<FormDriver::Step>& steps) {
  CModuleToolDlg dialog;
  return Driver().Run(dialog, steps);
}

TEST(Win32FormTest, ControlsAreTheTemplatesInOrderEachOfItsWindowClassAndTheIconHasTwoSizes) {
  RunForm({[] {
    const HWND form = FormWindow();
    EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    const struct {
      unsigned id;
      const wchar_t* kind;
    } order[] = {{IDC_STATIC, L"Static"}, {IDC_STATIC, L"Static"}, {IDC_STATIC, L"Static"},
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
      child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(WindowText(GetWindow(form, GW_CHILD)), L"slot");
    EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0),
              SendMessageW(form, WM_GETICON, ICON_SMALL, 0));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    Escape();
  }});
}

// No box runs a loop on the form's thread.
TEST(Win32FormTest, BoxesRunOnThreadsOfTheirOwn) {
  RunForm({[] {
    Driver().SetText(IDC_CHANNEL, u"9");
    Driver().Click(IDC_WRITE_AO);
    const auto box = Driver().WaitBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(GetWindowThreadProcessId(static_cast<HWND>(const_cast<void*>(box->handle)), nullptr),
              GetCurrentThreadId());
    Driver().CloseBox(*box);
    Escape();
  }});
}

// The display's dots per inch the run expects (ZUB_EXPECTED_DPI, as Wine's LogPixels is set
// for it), 96 by default.
int ExpectedDpi() {
  const char* set = std::getenv("ZUB_EXPECTED_DPI");
  return set != nullptr ? std::atoi(set) : 96;
}

// Every control at the rectangle its dialog units give in the form's font, and inside the
// client area, at the display's dpi. The combo box's template height is its dropped-down
// list's; it shows its closed height. At 96 dpi, with Wine's own fonts, the base units are
// Windows's. Run again at 144 and 192 dpi (win32_form_layout_at_144_and_192_dpi).
TEST(Win32FormTest, EveryControlLiesAtItsDialogUnitsInsideTheClientAreaAtTheDisplaysDpi) {
  RunForm({[] {
    const HWND form = FormWindow();
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, ExpectedDpi()) << "the display is not at the dpi this run is for";

    RECT units = {0, 0, 4, 8};
    MapDialogRect(form, &units);
    // MS Sans Serif is a bitmap font: at a higher dpi its nearest size, so the units grow
    // with the dpi but not in proportion.
    if (dpi == 96) {
      EXPECT_EQ(units.right, 6);
      EXPECT_EQ(units.bottom, 13);
    } else {
      EXPECT_GT(units.right, 6);
      EXPECT_GT(units.bottom, 13);
    }

    RECT expected = {0, 0, 270, 325};
    MapDialogRect(form, &expected);
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);

    const auto dialogs = fw::ProgramResources().dialogs;
    const auto main = std::find_if(dialogs.begin(), dialogs.end(),
                                   [](const fw::DialogTemplate& d) { return d.id == IDD_MAIN; });
    ASSERT_NE(main, dialogs.end());
    HWND child = GetWindow(form, GW_CHILD);
    for (const fw::ControlTemplate& entry : main->controls) {
      ASSERT_NE(child, nullptr);
      // As the dialog manager places a control: its origin and its size each in pixels.
      RECT origin = {entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height};
      MapDialogRect(form, &origin);
      const RECT wanted = {origin.left, origin.top, origin.left + origin.right,
                           origin.top + origin.bottom};
      RECT placed;
      GetWindowRect(child, &placed);
      MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&placed), 2);
      const std::wstring what = WindowText(child) + L" (" + std::to_wstring(entry.id) + L")";
      EXPECT_EQ(placed.left, wanted.left) << what;
      EXPECT_EQ(placed.top, wanted.top) << what;
      EXPECT_EQ(placed.right, wanted.right) << what;
      if (entry.kind == fw::ControlClass::kComboBox) {
        EXPECT_LE(placed.bottom, wanted.bottom) << what;
      } else {
        EXPECT_EQ(placed.bottom, wanted.bottom) << what;
      }
      EXPECT_TRUE(placed.left >= 0 && placed.top >= 0 && placed.right <= client.right &&
                  placed.bottom <= client.bottom)
          << what << " lies outside the client area";
      child = GetWindow(child, GW_HWNDNEXT);
    }
    Escape();
  }});
}

// Wheel messages the form itself receives: one that a control passes on to its parent.
LRESULT CALLBACK CountWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR count) {
  if (message == WM_MOUSEWHEEL) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wParam, lParam);
}

// A wheel notch as Windows 10 sends it: to the window under the pointer, here the slot box's
// edit or the box itself (its button), focused or not. Over the unfocused box it reaches no
// window beyond, and the box's edit carries the box's name, where the keyboard is.
TEST(Win32FormTest, WheelOverTheUnfocusedSlotBoxReachesNoOtherWindowAndItsEditIsNamed) {
  static int reachedForm = 0;
  reachedForm = 0;
  RunForm({[] {
    SetWindowSubclass(FormWindow(), &CountWheel, 1, reinterpret_cast<DWORD_PTR>(&reachedForm));
    const HWND box = Control(IDC_SLOT);
    for (HWND under : {GetWindow(box, GW_CHILD), box}) {
      RECT place;
      GetWindowRect(under, &place);
      const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
      for (int notches : {1, -1, 2})
        SendMessageW(under, WM_MOUSEWHEEL, MAKEWPARAM(0, -notches * WHEEL_DELTA), at);
    }
    EXPECT_EQ(Driver().Text(IDC_SLOT), u"3");
    EXPECT_EQ(reachedForm, 0) << "the wheel went on to the form";
    RemoveWindowSubclass(FormWindow(), &CountWheel, 1);
    EXPECT_EQ(AccessibleName(GetWindow(box, GW_CHILD)), L"slot");
    Escape();
  }});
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

FormDriver& Driver() {
  static Win32FormDriver driver;
  return driver;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  fw::AfxWinInit(argc, argv);
  // The accessibility interface is COM's: the tests read it as a screen reader's thread would.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
