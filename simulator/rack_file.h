// What the shared rack needs from the operating system: where it lives, the machine's boot, a
// clock that every process shares, locks on files, and replacing a file in one step. One source
// file per platform implements it; CMake picks the one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backplane.h"

namespace zubsim {

// Anything that keeps the rack from being used: its message says what and where.
class RackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RackLocation {
  std::filesystem::path file;
  bool isDefault;  // the user's state folder, created when missing; ZUBSIM_RACK's folder is not
};

// ZUBSIM_RACK when set and not empty, else rack.toml in the program's folder of the user's
// state. Throws RackError when neither can be found.
RackLocation FindRack();

// Tells this boot of the machine from any other.
std::string BootId();
bool IsSameBoot(std::string_view recorded, std::string_view current);

// The monotonic clock, the same in every process of this boot.
TimePoint MonotonicNow();

// An exclusive advisory lock on a file (made when missing), held until destroyed. A process that
// ends for any reason loses its locks.
class FileLock {
 public:
  // Waits for the lock; throws RackError when the file cannot be opened.
  static FileLock Wait(const std::filesystem::path& file);
  // Null when another holder has it.
  static std::optional<FileLock> Try(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  void Release() noexcept;

  std::intptr_t handle_;  // the platform's file handle; -1 when moved from
};

// Null when the file does not exist; throws RackError when it cannot be read.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file);

// Writes the content to temp (in target's folder), then puts it in target's place in one step,
// so that target holds either its old or its new content whatever instant the process dies at.
// Throws RackError.
void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content);

}  // namespace zubsim
