#include <windows.h>

#include "check_library.h"

namespace companion {

namespace {

std::optional<std::string> ModulePath(HMODULE module) {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length >= std::size(path)) return std::nullopt;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), text.data(), size, nullptr,
                        nullptr);
  return text;
}

}  // namespace

// The ZUBSDK.dll the loader bound this program to: the one beside it, or else from the
// search path.
std::optional<std::string> LoadedLibraryPath() {
  const HMODULE library = ::GetModuleHandleW(L"ZUBSDK.dll");
  if (library == nullptr) return std::nullopt;
  return ModulePath(library);
}

std::optional<std::string> ThisProgramPath() { return ModulePath(nullptr); }

}  // namespace companion
