/*
 * Finds the running executable through Linux's /proc and reads a library's bytes through a POSIX
 * descriptor, with failures returned as ImageError reasons that CheckLibrary prints after the
 * path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "check_library.h"

namespace companion {

std::optional<std::string> ThisProgramPath() {
  // With an error_code, read_symlink reports a failure instead of throwing.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

std::variant<std::vector<std::byte>, ImageError> ReadLibraryFile(const std::string& path) {
  // Without waiting, so that a FIFO or a device in the library's place is refused, not read.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return ImageError{errno == ENOENT ? "not found" : std::strerror(errno)};
  struct stat info {};
  std::variant<std::vector<std::byte>, ImageError> result = ImageError{"cannot be read"};
  if (::fstat(descriptor, &info) != 0)
    result = ImageError{std::strerror(errno)};
  else if (S_ISDIR(info.st_mode))
    result = ImageError{"is a folder"};
  else if (!S_ISREG(info.st_mode))
    result = ImageError{"is not a regular file"};
  else
    result = ReadToEnd([descriptor](std::span<char> buffer) {
      ssize_t got;
      // A signal that interrupts read before it got any data is no error, so the call is repeated;
      // other failures pass on to ReadToEnd as a negative count.
      do {
        got = ::read(descriptor, buffer.data(), buffer.size());
      } while (got < 0 && errno == EINTR);
      return static_cast<long>(got);
    });
  ::close(descriptor);
  return result;
}

}  // namespace companion
