// The loaded DLL's file from the loader itself: the module the program imports ZUBSDK.dll as,
// or one loaded by name from the program's own folder, where Windows finds it first.
#include <windows.h>

#include <string>

#include "loaded_library.h"

namespace iolib {

namespace {

constexpr wchar_t kLibraryName[] = L"ZUBSDK.dll";

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : Utf8(message);
}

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

LoadedLibrary LinkedLibrary() {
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
