// The start-up benchmark's floor: what the program must do before its form maps, by the dialog
// manager alone: ZUBSDK.dll bound at load, as the program imports it; the form created from its
// dialog resource by id; its two icons loaded and set. Linked with the program's native
// resources (dialog, icons, version, manifest) and nothing else of it: no framework, operations,
// form table or C++ runtime.
#include <windows.h>
// windows.h first
#include "resource.h"
#include "zubsdk.h"

namespace {

// Referenced, never called: the loader then loads and starts ZUBSDK.dll before the floor runs,
// as it does for the program.
const void* volatile boundAtLoad = reinterpret_cast<const void*>(&uart_Close);

HICON LoadIconAt(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

// The icons are set as the program sets them, while the form initialises, before it maps.
INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto instance = reinterpret_cast<HINSTANCE>(lParam);
      SendMessageW(window, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(LoadIconAt(instance, SM_CXICON, SM_CYICON)));
      SendMessageW(window, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(LoadIconAt(instance, SM_CXSMICON, SM_CYSMICON)));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  const HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
  const void* form = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (form == nullptr || boundAtLoad == nullptr) return 1;
  const HWND dialog =
      CreateDialogIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(form), nullptr, &Procedure,
                                 reinterpret_cast<LPARAM>(instance));
  if (dialog == nullptr) return 1;
  ShowWindow(dialog, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return 0;
}
