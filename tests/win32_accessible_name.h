// A control's name and value as a screen reader reads them: the client object the control
// gives out through WM_GETOBJECT, asked about itself. For the Win32 form tests and the probe.
#pragma once

#include <windows.h>
// windows.h first
#include <oleacc.h>

#include <string>

// The import libraries' IID_IAccessible is not this GUID in every MinGW release.
inline constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// "(no object)" or "(none)" when the control answers neither. COM must be initialised.
template <typename Get>
std::wstring AskAccessible(HWND control, Get get) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr)
    return L"(no object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  const HRESULT result = get(*object, self, &text);
  object->Release();
  if (FAILED(result) || text == nullptr) return L"(none)";
  std::wstring copy(text, SysStringLen(text));
  SysFreeString(text);
  return copy;
}

inline std::wstring AccessibleName(HWND control) {
  return AskAccessible(control, [](IAccessible& object, VARIANT self, BSTR* text) {
    return object.get_accName(self, text);
  });
}

inline std::wstring AccessibleValue(HWND control) {
  return AskAccessible(control, [](IAccessible& object, VARIANT self, BSTR* text) {
    return object.get_accValue(self, text);
  });
}
