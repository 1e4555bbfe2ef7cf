// The form IDD_MAIN, its list items, icon and version block.
#include "framework/resource.h"
#include "framework/styles.h"
#include "icon_data.h"
#include "resource.h"
#include "version.h"

namespace {

using fw::ControlClass;
using namespace fw;  // the style names read as the template's own

constexpr std::uint32_t kLabel = SS_LEFT | WS_GROUP;
constexpr std::uint32_t kField = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kSlotBox = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

constexpr ControlTemplate kMainControls[] = {
    {IDC_STATIC, ControlClass::kStatic, u"slot", {32, 36, 41, 12}, kLabel, IDC_SLOT},
    {IDC_STATIC,
     ControlClass::kStatic,
     u"Total Channel",
     {26, 57, 51, 12},
     kLabel,
     IDC_TOTAL_CHANNELS},
    {IDC_STATIC,
     ControlClass::kStatic,
     u"The channel\n which is written",
     {24, 77, 54, 21},
     kLabel,
     IDC_CHANNEL},
    {IDC_STATIC,
     ControlClass::kStatic,
     u"AO Value(float)",
     {21, 107, 56, 15},
     kLabel,
     IDC_AO_VALUE},
    {IDC_STATIC,
     ControlClass::kStatic,
     u"WTDTimeout (0.1s)",
     {16, 236, 66, 15},
     kLabel,
     IDC_WDT_TIMEOUT},
    {IDC_TOTAL_CHANNELS, ControlClass::kEdit, u"", {87, 54, 60, 14}, kField},
    {IDC_CHANNEL, ControlClass::kEdit, u"", {87, 77, 60, 14}, kField},
    {IDC_AO_VALUE, ControlClass::kEdit, u"", {87, 102, 60, 14}, kField},
    {IDC_RESULT, ControlClass::kEdit, u"", {26, 128, 113, 51}, kField, 0, u"Result", true},
    {IDC_WDT_TIMEOUT, ControlClass::kEdit, u"", {88, 233, 60, 14}, kField, 0, u"", true},
    {IDC_WRITE_AO, ControlClass::kButton, u"Write AO", {24, 184, 53, 22}, kButton},
    {IDC_CLEAR, ControlClass::kButton, u"Clear", {24, 210, 53, 22}, kButton},
    {IDC_READ_AO, ControlClass::kButton, u"Read AO", {86, 185, 53, 22}, kButton},
    {IDC_CONFIG_WDT, ControlClass::kButton, u"Config WDT", {18, 252, 58, 22}, kButton},
    {IDC_GET_WDT_CONFIG, ControlClass::kButton, u"Get WDT Config", {86, 252, 59, 22}, kButton},
    {IDC_RESET_WDT, ControlClass::kButton, u"Reset WDT", {19, 281, 58, 22}, kButton},
    {IDC_REFRESH_WDT, ControlClass::kButton, u"Refresh WTD", {86, 280, 59, 22}, kButton},
    {IDC_READ_POWERON, ControlClass::kButton, u"Read PowerOn ValueAO", {161, 49, 86, 22}, kButton},
    {IDC_WRITE_POWERON,
     ControlClass::kButton,
     u"Write PowerOn ValueAO",
     {161, 72, 86, 22},
     kButton},
    {IDC_READ_SAFE, ControlClass::kButton, u"Read Safe ValueAO", {162, 124, 86, 22}, kButton},
    {IDC_WRITE_SAFE, ControlClass::kButton, u"Write Safe ValueAO", {162, 149, 86, 22}, kButton},
    {IDC_SLOT, ControlClass::kComboBox, u"", {87, 33, 61, 63}, kSlotBox},
};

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

constexpr DialogInitItem kDialogInit[] = {
    {IDD_MAIN, IDC_SLOT, u"1"}, {IDD_MAIN, IDC_SLOT, u"2"}, {IDD_MAIN, IDC_SLOT, u"3"},
    {IDD_MAIN, IDC_SLOT, u"4"}, {IDD_MAIN, IDC_SLOT, u"5"}, {IDD_MAIN, IDC_SLOT, u"6"},
    {IDD_MAIN, IDC_SLOT, u"7"},
};

constexpr VersionInfo kVersion = {
    kProgramVersion, kProgramVersion, kProgramTitle, kProgramTitle, u"mz4_ao_poweron_safe.exe",
};

}  // namespace

const fw::ResourceTable& fw::ProgramResources() {
  static const IconResource icons[] = {
      {IDR_MAINFRAME, {resources::kMainIcon, resources::kMainIconSize}},
  };
  static const ResourceTable table = {kDialogs, kDialogInit, icons, &kVersion};
  return table;
}
