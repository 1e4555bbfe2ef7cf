// The shared rack's files on Linux: flock, and rename(2) that exchanges two names in one step.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "rack_file.h"

namespace zubsim {

namespace {

constexpr const char* kProgramFolder = "mz4_ao_poweron_safe";

std::string Describe(const std::filesystem::path& file, std::string_view what, int error) {
  return file.string() + ": " + std::string(what) + ": " + std::strerror(error);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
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

 private:
  int fd_;
};

Fd OpenLockFile(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) throw RackError(Describe(file, "cannot open the lock file", errno));
  return fd;
}

void WriteAll(int fd, std::string_view content, const std::filesystem::path& file) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot write", errno));
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

RackLocation FindRack() {
  if (const char* named = NonEmptyEnv("ZUBSIM_RACK")) return {named, false};
  std::filesystem::path state;
  if (const char* xdg = NonEmptyEnv("XDG_STATE_HOME")) {
    state = xdg;
  } else if (const char* home = NonEmptyEnv("HOME")) {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    throw RackError("neither ZUBSIM_RACK, XDG_STATE_HOME nor HOME is set: no place for the rack");
  }
  return {state / kProgramFolder / "rack.toml", true};
}

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  if (!std::getline(in, id) || id.empty()) throw RackError("the kernel's boot id cannot be read");
  return id;
}

bool IsSameBoot(std::string_view recorded, std::string_view current) { return recorded == current; }

TimePoint MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return TimePoint(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

FileLock FileLock::Wait(const std::filesystem::path& file) {
  Fd fd = OpenLockFile(file);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw RackError(Describe(file, "cannot lock", errno));
  }
  return FileLock(fd.release());
}

std::optional<FileLock> FileLock::Try(const std::filesystem::path& file) {
  Fd fd = OpenLockFile(file);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return FileLock(fd.release());
  if (errno == EWOULDBLOCK) return std::nullopt;
  throw RackError(Describe(file, "cannot lock", errno));
}

void FileLock::Release() noexcept {
  // Closing the only descriptor of the open file drops its flock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw RackError(Describe(file, "cannot open", errno));
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot read", errno));
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content) {
  // A temp file left by a process that died here is stale: whoever holds the rack's lock owns it.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    throw RackError(Describe(temp, "cannot remove", errno));
  }
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw RackError(Describe(temp, "cannot create", errno));
    WriteAll(fd.get(), content, temp);
    if (::close(fd.release()) != 0) throw RackError(Describe(temp, "cannot write", errno));
  }
  // Exchanging the names, rather than renaming over the old file, spares the write-back that
  // ext4 starts when a rename replaces a file: a tenth of the cost per call. No fsync: the rack
  // outlives any process killed at any instant (the page cache has the new file at once); after
  // a power loss it may have lost its last few seconds, which a simulator can afford.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old state; a leftover is removed by the next writer
    return;
  }
  // No old file to exchange with (ENOENT), or a file system that cannot exchange.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    throw RackError(Describe(target, "cannot replace", errno));
  }
}

}  // namespace zubsim
