/*
 * Finds the running executable through the Windows API and reads a library's bytes through a C
 * runtime descriptor, converting between the UTF-8 of the shared interface and the wide paths
 * Windows uses.
 */
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "check_library.h"

namespace companion {

namespace {

// Going through std::u8string makes the path read the bytes as UTF-8; from a plain std::string it
// would take them in the system's narrow encoding.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::optional<std::string> ThisProgramPath() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // A path too long for the buffer comes back cut, with the buffer's size as its length, so that
  // length counts as failure too.
  if (length == 0 || length >= std::size(path)) return std::nullopt;
  return Utf8(std::filesystem::path(std::wstring(path, length)));
}

std::variant<std::vector<std::byte>, ImageError> ReadLibraryFile(const std::string& path) {
  const std::filesystem::path name = PathOf(path);
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) return ImageError{"is a folder"};
  // Binary mode keeps the bytes as they are; text mode would turn CR LF into LF and stop at
  // Ctrl-Z.
  const int descriptor = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) return ImageError{errno == ENOENT ? "not found" : std::strerror(errno)};
  std::variant<std::vector<std::byte>, ImageError> result = ImageError{"is not a regular file"};
  // A device (CON, a COM port) or a pipe would be read from, or waited on, without end.
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) == FILE_TYPE_DISK) {
    result = ReadToEnd([descriptor](std::span<char> buffer) {
      return static_cast<long>(
          ::_read(descriptor, buffer.data(), static_cast<unsigned>(buffer.size())));
    });
  }
  ::_close(descriptor);
  return result;
}

}  // namespace companion
