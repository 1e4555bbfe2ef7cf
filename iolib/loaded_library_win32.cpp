// The loaded DLL's file from the loader itself: the module the program imports ZUBSDK.dll as,
// or one loaded by name from the program's own folder, where Windows finds it first.
#include <windows.h>

#include <string>

#include "loaded_library.h"
#include "system_text_win32.h"

namespace iolib {

namespace {

constexpr wchar_t kLibraryName[] = L"ZUBSDK.dll";

LoadedLibrary FromModule(HMODULE module) {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) return NoLibrary(SystemMessage(GetLastError()));
    if (length < file.size()) {
      file.resize(length);
      break;
    }
    file.resize(file.size() * 2);  // cut short: try a longer buffer
  }
  return FoundLibrary(Utf8(file), GetProcAddress(module, kSimulatedRackMarker) != nullptr);
}

}  // namespace

LoadedLibrary LinkedLibraryFile() {
  // Linked in, so loaded as long as the program runs: the handle by name needs no reference.
  const HMODULE module = GetModuleHandleW(kLibraryName);
  if (module == nullptr) return NoLibrary("this program has not loaded ZUBSDK.dll");
  return FromModule(module);
}

LoadedLibrary LibraryByName() {
  // The program's own folder only: never the working folder or the rest of the search path.
  HMODULE module = LoadLibraryExW(kLibraryName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (module == nullptr) return NoLibrary(SystemMessage(GetLastError()));
  LoadedLibrary library = FromModule(module);
  FreeLibrary(module);
  return library;
}

}  // namespace iolib
