// What a shared library's file says about itself, read from its bytes without loading it:
// the format, the machine it is built for, and the names it exports. Reads PE (PE32 and
// PE32+, Windows DLLs) and ELF (32- and 64-bit, either byte order) files. Every offset and
// count in the file is checked against its size, so a damaged or hostile file gives an
// error, never a read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace companion {

enum class ImageFormat { kPe, kElf };

// The processors this program is built for; other machines are named by their number.
enum class ImageMachine { kX86, kX86_64, kOther };

struct LibraryImage {
  ImageFormat format;
  int bits;  // 32 or 64
  ImageMachine machine;
  std::uint32_t machineNumber;  // the file's own, for kOther
  bool isLibrary;               // a DLL or a shared object, not a program
  bool windowsCe = false;       // a PE file for Windows CE's subsystem
  std::vector<std::string> exports;
};

struct ImageError {
  std::string reason;
};

std::variant<LibraryImage, ImageError> ReadLibraryImage(std::span<const std::byte> bytes);

// The largest file ReadLibraryFile reads: far more than any I/O library needs.
inline constexpr std::size_t kMaxLibraryFileSize = 256u * 1024 * 1024;

// The file's bytes (at most kMaxLibraryFileSize), or why they cannot be read: "not found",
// "is a folder", "is not a regular file" (a FIFO or a device, refused without waiting on it),
// or the system's reason. The path is UTF-8. Per platform (check_library_posix.cpp,
// check_library_win32.cpp).
std::variant<std::vector<std::byte>, ImageError> ReadLibraryFile(const std::string& path);
// What ReadLibraryFile does once the file is open: `read` fills the buffer's start and says
// how much, 0 at the end, -1 when it cannot.
std::variant<std::vector<std::byte>, ImageError> ReadToEnd(
    const std::function<long(std::span<char>)>& read);

}  // namespace companion
