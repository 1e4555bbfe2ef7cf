// What the Linux files of the rack share: a descriptor that closes itself, messages that name
// the file and the fault, and the checks of place and privacy (rack_file_posix.cpp) that the
// lock, the port's queue and the reads and writes make.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "rack_file.h"

namespace zubsim::posix {

inline std::string Describe(const std::filesystem::path& file, std::string_view what, int error) {
  return file.string() + ": " + std::string(what) + ": " + std::strerror(error);
}

// Closes on every path, and never lets the descriptor leak into a program started later.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Refuses another user's file and one others may write.
void CheckOwn(const struct stat& info, const std::filesystem::path& file, std::string_view what);
struct stat Stat(int fd, const std::filesystem::path& file);
// Sets the mode to 0600.
void KeepPrivate(int fd, const std::filesystem::path& file, RackError::Stops stops);
// Whether the path names the file (no link to it).
bool NamesFile(const FileId& opened, const std::filesystem::path& file);
// A lock file, made when missing, never through a link; its owner and mode checked.
Fd OpenLockFile(const std::filesystem::path& file, FileId* opened = nullptr);

}  // namespace zubsim::posix
