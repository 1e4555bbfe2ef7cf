// The rack's locks on Linux: flock on the lock file for every call, and on the port file while
// the port is open.
#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "lock_signature.h"
#include "posix_file.h"
#include "rack_file.h"

namespace zubsim {

using posix::Describe;
using posix::Fd;
using posix::NamesFile;
using posix::OpenLockFile;

namespace {

std::string ProgramName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

void RackLock::Open() { handle_ = OpenLockFile(file_, &opened_).release(); }

void RackLock::Close() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

RackLock::Held RackLock::Wait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (handle_ < 0) Open();
    const int fd = static_cast<int>(handle_);
    const bool had = TryUntil(deadline, [&] {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR)
        throw RackError(Describe(file_, "cannot lock", errno));
      return false;
    });
    if (!had) throw RackHeld(file_, bound);
    // Replaced or deleted since it was opened: the lock on the old file keeps nobody out.
    if (NamesFile(opened_, file_)) return Held(*this);
    Unlock();
    Close();
  }
}

void RackLock::Unlock() noexcept { ::flock(static_cast<int>(handle_), LOCK_UN); }

std::optional<FileLock> FileLock::Try(const std::filesystem::path& file) {
  for (;;) {
    FileId opened;
    Fd fd = OpenLockFile(file, &opened);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::nullopt;
      throw RackError(Describe(file, "cannot lock", errno));
    }
    if (NamesFile(opened, file)) return FileLock(fd.release(), opened);
  }
}

bool FileLock::IsAt(const std::filesystem::path& file) const {
  return handle_ >= 0 && NamesFile(opened_, file);
}

std::string FileLock::Identity() const {
  // An open file keeps its inode: no file made meanwhile can have its number.
  if (handle_ < 0) return "";
  return std::to_string(opened_.first) + ":" + std::to_string(opened_.second);
}

void FileLock::Sign() const {
  static const std::string name = ProgramName();
  const std::string signature = Signature(std::to_string(::getpid()), name);
  // Best effort: who holds the port is shown, nothing depends on it. Written over the last
  // signature at the same length, which spares the file system a truncation.
  [[maybe_unused]] const ssize_t n =
      ::pwrite(static_cast<int>(handle_), signature.data(), signature.size(), 0);
}

std::string LockSigner(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return "";
  char text[kSignatureSize];
  const ssize_t n = ::pread(fd.get(), text, sizeof text, 0);
  return n > 0 ? SignerIn(std::string_view(text, static_cast<std::size_t>(n))) : "";
}

void FileLock::Release() noexcept {
  if (handle_ < 0) return;
  // Unlocked before the close: the close wakes the port's waiters (port_queue_posix.cpp), and
  // the kernel tells of it before it drops the lock of a file closed with its lock.
  ::flock(static_cast<int>(handle_), LOCK_UN);
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace zubsim
