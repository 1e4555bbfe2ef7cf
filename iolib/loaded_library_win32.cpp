// The loaded DLL's file from the loader itself: the module the program imports ZUBSDK.dll as,
// or one loaded by name from the program's own folder, where Windows finds it first.
#include <windows.h>

#include <string>

#include "loaded_library.h"
#include "system_text_win32.h"

namespace iolib {

namespace {

constexpr wchar_t kLibraryName[] = L"ZUBSDK.dll";

// The module's file, or empty with the reason in `problem`.
std::wstring ModuleFile(HMODULE module, std::string& problem) {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) {
      problem = SystemMessage(GetLastError());
      return {};
    }
    if (length < file.size()) {
      file.resize(length);
      return file;
    }
    file.resize(file.size() * 2);  // cut short: try a longer buffer
  }
}

LoadedLibrary FromModule(HMODULE module) {
  std::string problem;
  const std::wstring file = ModuleFile(module, problem);
  if (file.empty()) return NoLibrary(problem);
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

OpenedLibrary OpenProgramLibrary() {
  std::string problem;
  std::wstring file = ModuleFile(nullptr, problem);
  if (file.empty())
    return {nullptr, "ZUBSDK.dll", "this program's own folder is unknown: " + problem};
  file.resize(file.find_last_of(L"\\/") + 1);
  file += kLibraryName;
  const std::string name = Utf8(file);
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
    return {nullptr, name, "not found beside this program"};
  // By its whole path, so that no other folder can stand in; what it needs in turn comes from
  // its own folder and Windows's.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    const DWORD code = GetLastError();
    if (code == ERROR_BAD_EXE_FORMAT)
      return {nullptr, name,
              "it is no " + std::to_string(8 * sizeof(void*)) + "-bit DLL, as this program is"};
    return {nullptr, name, SystemMessage(code)};
  }
  return {module, name, {}};
}

FoundFunction FindFunction(void* module, const char* name, unsigned argumentBytes) {
  const HMODULE library = static_cast<HMODULE>(module);
  const auto address = [&](const std::string& exported) {
    return reinterpret_cast<void (*)()>(GetProcAddress(library, exported.c_str()));
  };
  if (auto* plain = address(name)) return {plain, {}};
#ifdef _WIN64
  (void)argumentBytes;  // x64 has one calling convention and no decorated names
  return {};
#else
  // The names compilers give a __stdcall function (_f@N, or f@N from a .def file) carry the
  // bytes it takes off the stack; one of another size would leave the stack wrong.
  const std::string base(name);
  for (const std::string& prefix : {std::string("_"), std::string()}) {
    if (auto* decorated = address(prefix + base + "@" + std::to_string(argumentBytes)))
      return {decorated, {}};
  }
  if (auto* underscored = address("_" + base)) return {underscored, {}};
  for (unsigned bytes = 0; bytes <= 64; bytes += 4) {
    for (const std::string& prefix : {std::string("_"), std::string()}) {
      const std::string other = prefix + base + "@" + std::to_string(bytes);
      if (bytes != argumentBytes && address(other) != nullptr) return {nullptr, other};
    }
  }
  return {};
#endif
}

}  // namespace iolib
