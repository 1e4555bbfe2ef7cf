// Reads what the operator sees in the running program's windows, for the
// end-to-end test under Wine, whose windows show their texts to no X tool.
//   win32_probe field ID      the text of control ID of the form
//   win32_probe box CAPTION   the text of the open box so named, then "owned" or "ownerless"
//   win32_probe name ID       the accessible name of control ID of the form, as a screen
//                             reader in another process reads it
// Exits 1 when there is no such window.
#include <windows.h>
// windows.h first
#include <cstdio>
#include <cwchar>
#include <string>

#include "win32_accessible_name.h"

namespace {

constexpr int kSlotBox = 1016;  // only the form has it

struct Search {
  const wchar_t* caption;
  bool form;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t text[256] = {}, kind[64] = {};
  GetWindowTextW(window, text, 256);
  GetClassNameW(window, kind, 64);
  if (IsWindowVisible(window) && std::wcscmp(kind, L"#32770") == 0 &&
      std::wcscmp(text, search->caption) == 0 &&
      (GetDlgItem(window, kSlotBox) != nullptr) == search->form) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND Find(const wchar_t* caption, bool form) {
  Search search{caption, form};
  EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Asked with WM_GETTEXT: GetWindowText gives another process's controls
// only their text at creation.
void PrintUtf8(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &copied);
  char bytes[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  std::fputs(bytes, stdout);
  std::fputs("\n", stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring what = argv[1];
  if (what == L"field") {
    const HWND form = Find(L"mz4_ao_poweron_safe", true);
    const HWND field =
        form != nullptr ? GetDlgItem(form, std::wcstol(argv[2], nullptr, 10)) : nullptr;
    if (field == nullptr) return 1;
    PrintUtf8(field);
    return 0;
  }
  if (what == L"name") {
    const HWND form = Find(L"mz4_ao_poweron_safe", true);
    const HWND field =
        form != nullptr ? GetDlgItem(form, std::wcstol(argv[2], nullptr, 10)) : nullptr;
    if (field == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const std::wstring name = AccessibleName(field);
    CoUninitialize();
    char bytes[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    std::printf("%s\n", bytes);
    return 0;
  }
  if (what == L"box") {
    const HWND box = Find(argv[2], false);
    if (box == nullptr) return 1;
    PrintUtf8(GetDlgItem(box, 0xFFFF));
    std::puts(GetWindow(box, GW_OWNER) != nullptr ? "owned" : "ownerless");
    return 0;
  }
  return 2;
}
