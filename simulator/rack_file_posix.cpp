// The shared rack's place and privacy on Linux: where it lives, the folders it makes, the checks
// of owner and mode on what it opens; and the machine's boot and clock. The locks are in
// rack_lock_posix.cpp, the port's queue in port_queue_posix.cpp, the reads and replacements of
// files in rack_content_posix.cpp.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "posix_file.h"
#include "private_folder_posix.h"
#include "rack_file.h"

namespace zubsim {

namespace {

constexpr const char* kProgramFolder = "mz4_ao_poweron_safe";

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

FileId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

}  // namespace

namespace posix {

// Another user's file, or one others may write, could be swapped under the rack.
void CheckOwn(const struct stat& info, const std::filesystem::path& file, std::string_view what) {
  const std::string problem = platform::PrivateFileProblem(info);
  if (!problem.empty())
    throw RackError(file.string() + ": the " + std::string(what) + " " + problem);
}

struct stat Stat(int fd, const std::filesystem::path& file) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw RackError(Describe(file, "cannot look at", errno));
  return info;
}

// The mode the rack's files get whatever the umask: its user's alone, and open to the next
// program of that user.
void KeepPrivate(int fd, const std::filesystem::path& file, RackError::Stops stops) {
  if (::fchmod(fd, 0600) != 0)
    throw RackError(Describe(file, "cannot set the mode of", errno), stops);
}

// Whether the path names the file (no link to it).
bool NamesFile(const FileId& opened, const std::filesystem::path& file) {
  struct stat named {};
  return ::lstat(file.c_str(), &named) == 0 && IdOf(named) == opened;
}

// Non-blocking, so that a FIFO in the file's place is refused instead of waited on. On a
// read-only file system an existing lock file is opened to read: flock locks it all the same,
// and reads go on.
Fd OpenLockFile(const std::filesystem::path& file, FileId* opened) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int made = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (made < 0 && errno == EROFS) {
    made = ::open(file.c_str(), O_RDONLY | kFlags);
    if (made < 0 && errno == ENOENT) errno = EROFS;  // a missing one cannot be made there
  }
  Fd fd(made);
  if (fd.get() < 0) {
    if (errno == ELOOP) throw RackError(file.string() + ": is a symbolic link, not a lock file");
    throw RackError(Describe(file, "cannot open the lock file", errno));
  }
  const struct stat info = Stat(fd.get(), file);
  if (!S_ISREG(info.st_mode)) throw RackError(file.string() + ": is not a regular file");
  CheckOwn(info, file, "lock file");
  // Made just now under a umask that took owner bits away: the next program could not open it.
  if ((info.st_mode & 0600) != 0600) KeepPrivate(fd.get(), file, RackError::Stops::EveryCall);
  if (opened != nullptr) *opened = IdOf(info);
  return fd;
}

}  // namespace posix

using posix::CheckOwn;
using posix::Describe;

RackLocation FindRack() {
  if (const char* named = NonEmptyEnv("ZUBSIM_RACK")) return NamedRack(named);
  std::filesystem::path state;
  // The XDG rules: a relative XDG_STATE_HOME is invalid and ignored.
  const char* xdg = NonEmptyEnv("XDG_STATE_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    state = xdg;
  } else if (const char* home = std::getenv("HOME")) {
    // A relative HOME would give one rack per working folder.
    if (*home == '\0') throw RackError("HOME is empty: no place for the rack (set ZUBSIM_RACK)");
    if (!std::filesystem::path(home).is_absolute()) {
      throw RackError("HOME is not an absolute path (" + std::string(home) +
                      "): no place for the rack (set ZUBSIM_RACK)");
    }
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    throw RackError("neither ZUBSIM_RACK, XDG_STATE_HOME nor HOME is set: no place for the rack");
  }
  return {state / kProgramFolder / "rack.toml", true};
}

void MakePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
  MakePrivateFolders(folder.parent_path());
  // chmod too: the umask may have taken owner bits away.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    ::chmod(folder.c_str(), 0700);
  } else if (errno != EEXIST) {
    throw RackError(Describe(folder, "cannot create the rack's folder", errno));
  }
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

}  // namespace zubsim
