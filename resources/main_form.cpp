// The form IDD_MAIN, its list items, icon and version block.
#include "framework/program_resources.h"
#include "framework/styles.h"
#include "icon_data.h"
#include "resource.h"
#include "version.h"

namespace {

using namespace fw;  // the style names read as the template's own
using enum ControlClass;

// Without WS_TABSTOP the Tab key passes the labels by. WS_GROUP opens a new group at each label,
// and in a Win32 dialog a group runs until the next control with that style. No later control in
// the table has it, so the last label's group takes in all the fields, the buttons and the slot
// box.
constexpr std::uint32_t kLabelStyle = SS_LEFT | WS_GROUP;
// ES_AUTOHSCROLL lets text run past the visible width of the box; without it a Win32 edit control
// stops taking characters at the right edge. All the edit fields share this value, so a change
// made for IDC_RESULT also reaches the input fields.
constexpr std::uint32_t kFieldStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// None of the buttons uses BS_DEFPUSHBUTTON, so the template marks no button as the default for
// the Enter key.
constexpr std::uint32_t kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;
// CBS_DROPDOWN keeps an editable text part, so the form can start it with the text "3" and a user
// can type a slot that isn't listed. CBS_SORT compares items as text: "1" to "7" stay in numeric
// order, but an added "10" would land before "2".
constexpr std::uint32_t kSlotBoxStyle = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// One control a line, as a resource script reads: id, class, text, place and size in dialog units,
// style, then for a label the field it names, or a field's own accessible name, and whether what
// the program puts into it is announced to a screen reader.
// clang-format off
constexpr ControlTemplate kMainControls[] = {
    {IDC_STATIC,         kStatic,   u"slot",                           {32, 36, 41, 12},   kLabelStyle,   IDC_SLOT},
    {IDC_STATIC,         kStatic,   u"Total Channel",                  {26, 57, 51, 12},   kLabelStyle,   IDC_TOTAL_CHANNELS},
    {IDC_STATIC,         kStatic,   u"The channel\n which is written", {24, 77, 54, 21},   kLabelStyle,   IDC_CHANNEL},
    {IDC_STATIC,         kStatic,   u"AO Value(float)",                {21, 107, 56, 15},  kLabelStyle,   IDC_AO_VALUE},
    {IDC_STATIC,         kStatic,   u"WTDTimeout (0.1s)",              {16, 236, 66, 15},  kLabelStyle,   IDC_WDT_TIMEOUT},
    {IDC_TOTAL_CHANNELS, kEdit,     u"",                               {87, 54, 60, 14},   kFieldStyle},
    {IDC_CHANNEL,        kEdit,     u"",                               {87, 77, 60, 14},   kFieldStyle},
    {IDC_AO_VALUE,       kEdit,     u"",                               {87, 102, 60, 14},  kFieldStyle},
    {IDC_RESULT,         kEdit,     u"",                               {26, 128, 113, 51}, kFieldStyle,   0, u"Result", true},
    {IDC_WDT_TIMEOUT,    kEdit,     u"",                               {88, 233, 60, 14},  kFieldStyle,   0, u"",       true},
    {IDC_WRITE_AO,       kButton,   u"Write AO",                       {24, 184, 53, 22},  kButtonStyle},
    {IDC_CLEAR,          kButton,   u"Clear",                          {24, 210, 53, 22},  kButtonStyle},
    {IDC_READ_AO,        kButton,   u"Read AO",                        {86, 185, 53, 22},  kButtonStyle},
    {IDC_CONFIG_WDT,     kButton,   u"Config WDT",                     {18, 252, 58, 22},  kButtonStyle},
    {IDC_GET_WDT_CONFIG, kButton,   u"Get WDT Config",                 {86, 252, 59, 22},  kButtonStyle},
    {IDC_RESET_WDT,      kButton,   u"Reset WDT",                      {19, 281, 58, 22},  kButtonStyle},
    {IDC_REFRESH_WDT,    kButton,   u"Refresh WTD",                    {86, 280, 59, 22},  kButtonStyle},
    {IDC_READ_POWERON,   kButton,   u"Read PowerOn ValueAO",           {161, 49, 86, 22},  kButtonStyle},
    {IDC_WRITE_POWERON,  kButton,   u"Write PowerOn ValueAO",          {161, 72, 86, 22},  kButtonStyle},
    {IDC_READ_SAFE,      kButton,   u"Read Safe ValueAO",              {162, 124, 86, 22}, kButtonStyle},
    {IDC_WRITE_SAFE,     kButton,   u"Write Safe ValueAO",             {162, 149, 86, 22}, kButtonStyle},
    {IDC_SLOT,           kComboBox, u"",                               {87, 33, 61, 63},   kSlotBoxStyle},
};
// clang-format on

constexpr DialogTemplate kDialogs[] = {
    {IDD_MAIN,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW,
     {0, 0, 270, 325},
     kProgramTitle,
     u"MS Sans Serif",
     8,
     kMainControls},
};

// clang-format off
constexpr DialogInitItem kDialogInit[] = {
    {IDD_MAIN, IDC_SLOT, u"1"},
    {IDD_MAIN, IDC_SLOT, u"2"},
    {IDD_MAIN, IDC_SLOT, u"3"},
    {IDD_MAIN, IDC_SLOT, u"4"},
    {IDD_MAIN, IDC_SLOT, u"5"},
    {IDD_MAIN, IDC_SLOT, u"6"},
    {IDD_MAIN, IDC_SLOT, u"7"},
};
// clang-format on

constexpr VersionInfo kVersion = {
    kProgramVersion, kProgramVersion, kProgramTitle, kProgramTitle, u"mz4_ao_poweron_safe.exe",
};

}  // namespace

// Each call returns the same table, built on the first call, so callers may keep the reference
// until the program's statics are destroyed.
const fw::ResourceTable& fw::ProgramResources() {
  // IDR_MAINFRAME must match the number the main form passes to LoadIcon. The bytes are a whole
  // .ico image, so their length travels with the pointer. Static storage keeps the entry alive
  // after this function returns, as the table does.
  static const IconResource icons[] = {
      {IDR_MAINFRAME, {resources::kMainIcon, resources::kMainIconSize}},
  };
  // kVersion goes in by address, which stays valid because it is a namespace-scope constant.
  static const ResourceTable table = {kDialogs, kDialogInit, icons, &kVersion};
  return table;
}
