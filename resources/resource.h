// Resource and control numbers of the program, and its title.
#pragma once

#include <string_view>

inline constexpr std::u16string_view kProgramTitle = u"mz4_ao_poweron_safe";

inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr unsigned IDC_TOTAL_CHANNELS = 1000;
inline constexpr unsigned IDC_CHANNEL = 1001;
inline constexpr unsigned IDC_AO_VALUE = 1002;
inline constexpr unsigned IDC_RESULT = 1003;
inline constexpr unsigned IDC_WDT_TIMEOUT = 1004;
inline constexpr unsigned IDC_WRITE_AO = 1005;
inline constexpr unsigned IDC_CLEAR = 1006;
inline constexpr unsigned IDC_READ_AO = 1007;
inline constexpr unsigned IDC_CONFIG_WDT = 1008;
inline constexpr unsigned IDC_GET_WDT_CONFIG = 1009;
inline constexpr unsigned IDC_RESET_WDT = 1010;
inline constexpr unsigned IDC_REFRESH_WDT = 1011;
inline constexpr unsigned IDC_READ_POWERON = 1012;
inline constexpr unsigned IDC_WRITE_POWERON = 1013;
inline constexpr unsigned IDC_READ_SAFE = 1014;
inline constexpr unsigned IDC_WRITE_SAFE = 1015;
inline constexpr unsigned IDC_SLOT = 1016;

// The texts the form's fields start with, in the order it sets them; every
// front end starts from these.
struct InitialText {
  unsigned id;
  std::u16string_view text;
};
inline constexpr InitialText kInitialTexts[] = {
    {IDC_SLOT, u"3"},
    {IDC_TOTAL_CHANNELS, u"4"},
    {IDC_CHANNEL, u"1"},
    {IDC_AO_VALUE, u"3.5"},
};
