// What the shared rack needs from the operating system: where it lives, the machine's boot, a
// clock that every process shares, locks on files, and replacing a file in one step. One source
// file per platform implements it; CMake picks the one. Everything here throws RackError.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "backplane.h"
#include "private_path.h"
#include "rack_error.h"

namespace zubsim {

// How long a call waits for the rack, as a busy bus would answer before giving up.
inline constexpr std::chrono::milliseconds kLockBound{2000};
// Far above any real rack's state or layout: 7 modules of 64 channels and 32 remembered ones
// take under 200 KB.
inline constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

struct RackLocation {
  std::filesystem::path file;
  bool isDefault;  // the user's state folder, created when missing; ZUBSIM_RACK's folder is not
};

// ZUBSIM_RACK when set and not empty, else rack.toml in the program's folder of the user's
// state (an absolute XDG_STATE_HOME, else an absolute HOME's .local/state).
RackLocation FindRack();

// ZUBSIM_RACK's rack: an absolute path (IsAnchored) only, since a relative one would give one rack
// per working folder.
inline RackLocation NamedRack(const std::filesystem::path& named) {
  if (!platform::IsAnchored(named)) {
    throw RackError("ZUBSIM_RACK is not an absolute path (" + named.string() +
                    "): the rack would depend on the working folder");
  }
  return {named, false};
}

// Makes the folder, and those above it that are missing, private to the user.
void MakePrivateFolders(const std::filesystem::path& folder);

// Tells this boot of the machine from any other.
std::string BootId();
bool IsSameBoot(std::string_view recorded, std::string_view current);

// The monotonic clock, the same in every process of this boot.
TimePoint MonotonicNow();

// An exclusive advisory lock on a file (made when missing, never through a link), held until
// destroyed. A process that ends for any reason loses its locks. A lock is taken on the file
// that the path names when it is taken: one replaced or deleted meanwhile is locked again.
// Which file a handle has open (device and file number, where the platform tells them): asked
// once at the opening, so that a call tells whether a path still names it with one look.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

class FileLock {
 public:
  // Null when another holder has it.
  static std::optional<FileLock> Try(const std::filesystem::path& file);

  // Whether the path still names the locked file (it may have been deleted or replaced since).
  bool IsAt(const std::filesystem::path& file) const;
  // Tells the locked file from any other file the path has named or will name while this lock
  // is held; empty where a held file can be neither deleted nor replaced.
  std::string Identity() const;
  // Writes this process's id and program name into the locked file, for LockSigner.
  void Sign() const;

  FileLock(FileLock&& other) noexcept : handle_(other.handle_), opened_(other.opened_) {
    other.handle_ = -1;
  }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = other.handle_;
      opened_ = other.opened_;
      other.handle_ = -1;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

 private:
  friend class PortQueue;  // which keeps the file it tries open until it has the lock
  explicit FileLock(std::intptr_t handle, FileId opened = {}) : handle_(handle), opened_(opened) {}
  void Release() noexcept;

  std::intptr_t handle_;  // the platform's file handle; -1 when moved from
  FileId opened_;         // which file it has open
};

// Tries attempt() until it succeeds or the deadline has passed, at pauses that grow from 50 us to
// 1 ms: a lock held for a call comes free within microseconds, one held longer is looked at
// seldom. False when the deadline passed first.
template <typename Attempt>
bool TryUntil(std::chrono::steady_clock::time_point deadline, Attempt attempt) {
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    if (attempt()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

// The rack's lock, every call's, taken whenever it is free: its file stays open in the process
// from call to call. The calls are the port holder's, whose calls the others wait on anyway,
// and zubsim's.
class RackLock {
 public:
  explicit RackLock(std::filesystem::path file) : file_(std::move(file)) {}
  RackLock(RackLock&& other) noexcept
      : file_(std::move(other.file_)),
        handle_(std::exchange(other.handle_, -1)),
        opened_(other.opened_) {}
  RackLock& operator=(RackLock&&) = delete;
  RackLock(const RackLock&) = delete;
  RackLock& operator=(const RackLock&) = delete;
  ~RackLock() { Close(); }

  // Holds the lock until destroyed.
  class Held {
   public:
    explicit Held(RackLock& lock) : lock_(&lock) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { lock_->Unlock(); }

   private:
    RackLock* lock_;
  };
  // Waits for the lock at most bound; throws RackError when the file cannot be opened or the
  // lock is not had in time.
  [[nodiscard]] Held Wait(std::chrono::milliseconds bound);

 private:
  void Open();
  void Close() noexcept;
  void Unlock() noexcept;

  std::filesystem::path file_;
  std::intptr_t handle_ = -1;  // the platform's file handle; -1 while closed
  FileId opened_;              // which file the handle has open
};

// The processes waiting to open the port, first come, first served, where the platform keeps
// turns (on Linux, in the rack's lock file; see port_queue_posix.cpp). It never takes the
// rack's lock, so waiting openers hold up no call of the port's holder.
class PortQueue {
 public:
  explicit PortQueue(std::filesystem::path lockFile) : file_(std::move(lockFile)) {}
  PortQueue(PortQueue&& other) noexcept
      : file_(std::move(other.file_)),
        handle_(std::exchange(other.handle_, -1)),
        opened_(other.opened_),
        closes_(std::exchange(other.closes_, -1)),
        watching_(other.watching_) {}
  PortQueue& operator=(PortQueue&&) = delete;
  PortQueue(const PortQueue&) = delete;
  PortQueue& operator=(const PortQueue&) = delete;
  ~PortQueue();

  // The lock on the port file, had in turn within bound; throws RackError saying who holds the
  // port when it is not had in time, and leaves the queue then, so nobody waits on this turn.
  [[nodiscard]] FileLock Take(const std::filesystem::path& portFile,
                              std::chrono::milliseconds bound);

 private:
  void Close() noexcept;

  std::filesystem::path file_;
  std::intptr_t handle_ = -1;  // the queue's own handle on the lock file; -1 while closed
  FileId opened_;              // which file the handle has open
  // Where the platform tells it, what wakes a waiter when the port file is closed: made at the
  // first wait and kept, since making and dropping one takes longer than a port cycle.
  std::intptr_t closes_ = -1;
  bool watching_ = false;  // whether it watches the port file
};

// Who last signed the lock file: "process 1234 (mz4ao)"; empty when nobody has.
std::string LockSigner(const std::filesystem::path& file);

// What a call that did not have the rack's lock within the bound says.
inline RackError RackHeld(const std::filesystem::path& lockFile, std::chrono::milliseconds bound) {
  return RackError(lockFile.string() + ": the rack has been held by another program for " +
                   std::to_string(bound.count()) + " ms (one stopped, or held in a debugger?)");
}

// What an open that did not have the port within the bound says. It names the holder only when
// the port is held and the port file's signature named the same process before and after that
// was seen; a port that is free said that others waiting ahead took the time.
inline RackError PortNotHad(const std::filesystem::path& portFile,
                            std::chrono::milliseconds bound) {
  const std::string signer = LockSigner(portFile);
  const bool held = !FileLock::Try(portFile);
  const std::string by = !held ? "other programs waiting before it"
                         : signer.empty() || signer != LockSigner(portFile) ? "another program"
                                                                            : signer;
  return RackError(portFile.string() + ": the port has been " + (held ? "held" : "taken") + " by " +
                   by + " for " + std::to_string(bound.count()) + " ms");
}

// Null when the file does not exist. Refuses, without reading it, a file that is no regular
// file, is larger than kMaxFileSize, is another user's or may be written by others.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file);

// Writes the content to temp (in target's folder), then puts it in target's place in one step,
// so that target holds either its old or its new content whatever instant the process dies at.
// Its faults stop only the calls that change the rack (RackError::Stops::Changes).
void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content);

}  // namespace zubsim
