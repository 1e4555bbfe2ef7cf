// The form's dialog resource in the program as built and shipped: its bytes are the template
// that the form table gives, which the resource compiler made from the script the build wrote.
#include <windows.h>
// windows.h first
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "framework/program_resources.h"
#include "resource.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::wstring BesideThisTest(const wchar_t* name) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// The dialog resource as the backend finds it, by id; empty without one.
Bytes DialogResource(HMODULE module, unsigned id) {
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  if (bytes == nullptr) return {};
  return {bytes, bytes + SizeofResource(module, found)};
}

TEST(DialogResourceTest, TheProgramsMainDialogIsTheFormTablesTemplate) {
  const fw::DialogTemplate* main = nullptr;
  for (const fw::DialogTemplate& form : fw::ProgramResources().dialogs) {
    if (form.id == IDD_MAIN) main = &form;
  }
  ASSERT_NE(main, nullptr);
  const Bytes expected = fw::detail::BuildDialogTemplate(*main, fw::detail::TitleBarOk::kDrop);

  const std::wstring program = BesideThisTest(L"mz4_ao_poweron_safe.exe");
  const HMODULE image = LoadLibraryExW(program.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << "cannot read " << std::string(program.begin(), program.end());
  EXPECT_EQ(DialogResource(image, IDD_MAIN), expected);
  FreeLibrary(image);
}

}  // namespace
