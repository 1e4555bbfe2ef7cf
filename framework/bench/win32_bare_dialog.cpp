// The start-up benchmark's floor: the program's form, from the same template bytes, shown
// by the dialog manager alone, without the framework, the operations or the library.
#include "windows_api.h"
// windows_api.h first
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dialog_template.h"
#include "framework/program_resources.h"

namespace {

INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == fw::IDOK || LOWORD(wParam) == fw::IDCANCEL) DestroyWindow(window);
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
  const fw::DialogTemplate& form = fw::ProgramResources().dialogs.front();
  const std::vector<std::uint8_t> bytes =
      fw::detail::BuildDialogTemplate(form, fw::detail::TitleBarOk::kDrop);
  std::vector<DWORD> aligned((bytes.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
  const HWND dialog = CreateDialogIndirectParamW(
      instance, reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), nullptr, &Procedure, 0);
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
