// A control's name as a screen reader reads it: the client object the control gives out
// through WM_GETOBJECT, asked for its own name. For the Win32 form tests and the probe.
#pragma once

#include <windows.h>
// windows.h first
#include <oleacc.h>

#include <string>

// The import libraries' IID_IAccessible is not this GUID in every MinGW release.
inline constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// "(no object)" or "(no name)" when the control answers neither. COM must be initialised.
inline std::wstring AccessibleName(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr)
    return L"(no object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT result = object->get_accName(self, &name);
  object->Release();
  if (FAILED(result) || name == nullptr) return L"(no name)";
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}
