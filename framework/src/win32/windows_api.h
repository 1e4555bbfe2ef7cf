// Included first by every file of the Win32 backend. <windows.h> defines
// macros (IDOK, MB_OK, WS_*, LoadIcon, ...) that would rewrite the
// framework's own names; they are captured here and then removed, and the
// framework's constants, which carry the same values, take their place.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// clang-format off
#define ZUB_COLLIDING_NAMES(X) \
  X(WS_POPUP) \
  X(WS_VISIBLE) \
  X(WS_CAPTION) \
  X(WS_BORDER) \
  X(WS_VSCROLL) \
  X(WS_SYSMENU) \
  X(WS_GROUP) \
  X(WS_TABSTOP) \
  X(DS_MODALFRAME) \
  X(DS_SETFONT) \
  X(WS_EX_APPWINDOW) \
  X(SS_LEFT) \
  X(ES_LEFT) \
  X(ES_AUTOHSCROLL) \
  X(BS_PUSHBUTTON) \
  X(BS_DEFPUSHBUTTON) \
  X(CBS_DROPDOWN) \
  X(CBS_SORT) \
  X(IDOK) \
  X(IDCANCEL) \
  X(BN_CLICKED) \
  X(MB_OK) \
  X(MB_ICONSTOP)
// clang-format on

namespace fw::native {
#define ZUB_CAPTURE(name) inline constexpr unsigned long name##_ = name;
ZUB_COLLIDING_NAMES(ZUB_CAPTURE)
#undef ZUB_CAPTURE
}  // namespace fw::native

#undef WS_POPUP
#undef WS_VISIBLE
#undef WS_CAPTION
#undef WS_BORDER
#undef WS_VSCROLL
#undef WS_SYSMENU
#undef WS_GROUP
#undef WS_TABSTOP
#undef DS_MODALFRAME
#undef DS_SETFONT
#undef WS_EX_APPWINDOW
#undef SS_LEFT
#undef ES_LEFT
#undef ES_AUTOHSCROLL
#undef BS_PUSHBUTTON
#undef BS_DEFPUSHBUTTON
#undef CBS_DROPDOWN
#undef CBS_SORT
#undef IDOK
#undef IDCANCEL
#undef BN_CLICKED
#undef MB_OK
#undef MB_ICONSTOP
#undef LoadIcon

#include "framework/styles.h"

// The form's styles go to the window system unchanged, so they must be its own.
#define ZUB_SAME_VALUE(name) \
  static_assert(fw::name == fw::native::name##_, #name " differs from the window system's");
ZUB_COLLIDING_NAMES(ZUB_SAME_VALUE)
#undef ZUB_SAME_VALUE
#undef ZUB_COLLIDING_NAMES

#include <string>
#include <string_view>

namespace fw::detail {

// wchar_t is UTF-16 on this platform: the framework's text passes as is.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

}  // namespace fw::detail
