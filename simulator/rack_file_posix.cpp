// The shared rack's files on Linux: flock, turns kept in the lock file, and rename(2) that
// exchanges two names in one step.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "lock_signature.h"
#include "private_folder_posix.h"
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

// Non-blocking, so that a FIFO in the file's place is refused instead of waited on.
FileId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Whether the path names the file (no link to it).
bool NamesFile(const FileId& opened, const std::filesystem::path& file) {
  struct stat named {};
  return ::lstat(file.c_str(), &named) == 0 && IdOf(named) == opened;
}

// On a read-only file system an existing lock file is opened to read: flock locks it all the
// same, and reads go on (the turns, which need writes, are then not kept).
Fd OpenLockFile(const std::filesystem::path& file, FileId* opened = nullptr) {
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

void WriteAll(int fd, std::string_view content, const std::filesystem::path& file) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot write", errno), RackError::Stops::Changes);
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Turns, as at a counter: each waiter draws the next number and takes the lock when its number
// is served, so that a process that has just let the lock go cannot take it again ahead of the
// others. The counters of the rack's lock and of the port lie in the lock file, read and written
// with pread and pwrite under a lock on their own bytes, never through a mapping: a lock file
// truncated or a full disk costs the turns, never the process. A record that cannot be read
// whole counts as no turns drawn; a waiter whose number cannot be written waits without one.
// A waiter that died holding a number would stop the queue: when no number has been served for
// kPatience, any waiter may take the lock when it is free, and whoever takes it serves the
// numbers up to its own when it lets the lock go.
struct Counters {
  std::uint64_t next = 0, served = 0;
  // Until when (steady clock, nanoseconds) the holder that has just closed the port keeps its
  // turn for its next open; 0 once the turn is served.
  std::int64_t handover = 0;
  std::uint64_t check = 0;  // tells a whole record from a torn or damaged one
};
constexpr off_t kRackTurns = 0;
constexpr off_t kPortTurns = sizeof(Counters);
constexpr auto kPatience = std::chrono::milliseconds(20);
constexpr auto kShortestPause = std::chrono::microseconds(20);
constexpr auto kLongestPause = std::chrono::milliseconds(20);
// What one turn takes at first guess, before the waiter has seen any served: about a call for
// the rack, a port cycle (open, two calls, close) for the port.
constexpr auto kRackTurn = std::chrono::microseconds(15);
constexpr auto kPortTurn = std::chrono::microseconds(150);
// A holder that closes the port while others wait for it may open it again within kHandover,
// kPortRun times in a row, before the next in turn: a new holder first reads the state the last
// one wrote, which costs more than a cycle of its own.
constexpr auto kHandover = std::chrono::microseconds(500);
constexpr int kPortRun = 8;

std::uint64_t CheckOf(const Counters& c) {
  return c.next ^ (c.served * 0x9e3779b97f4a7c15u) ^
         (static_cast<std::uint64_t>(c.handover) * 0xc2b2ae3d27d4eb4fu) ^ 0x6d7a34616f2d7475u;
}

std::int64_t Nanoseconds(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::optional<Counters> ReadCounters(int fd, off_t at) {
  Counters c;
  const ssize_t n = ::pread(fd, &c, sizeof c, at);
  if (n == 0) return Counters{};
  if (n != static_cast<ssize_t>(sizeof c) || c.check != CheckOf(c)) return std::nullopt;
  return c;
}

// Runs change on the counters at `at` under a lock on their bytes (an open file description's
// lock, which flock does not see); false when they could not be written by the deadline.
template <typename Change>
bool UpdateCounters(int fd, off_t at, Change change,
                    std::chrono::steady_clock::time_point deadline) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = sizeof(Counters);
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) ||
        std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kShortestPause);
  }
  Counters c = ReadCounters(fd, at).value_or(Counters{});
  change(c);
  c.check = CheckOf(c);
  const bool written = ::pwrite(fd, &c, sizeof c, at) == static_cast<ssize_t>(sizeof c);
  range.l_type = F_UNLCK;
  ::fcntl(fd, F_OFD_SETLK, &range);
  return written;
}

std::optional<std::uint64_t> Draw(int fd, off_t at,
                                  std::chrono::steady_clock::time_point deadline) {
  std::uint64_t drawn = 0;
  if (!UpdateCounters(
          fd, at, [&](Counters& c) { drawn = c.next++; }, deadline)) {
    return std::nullopt;
  }
  return drawn;
}

// Serves every number up to and including turn, unless a later one is served already.
void Serve(int fd, off_t at, std::uint64_t turn) {
  UpdateCounters(
      fd, at,
      [&](Counters& c) {
        if (static_cast<std::int64_t>(c.served - (turn + 1)) < 0) c.served = turn + 1;
        c.handover = 0;
      },
      std::chrono::steady_clock::now() + kPatience);
}

// Whether the last holder's handover is under way. One further off than a handover lasts is
// another clock's (a process in another time namespace), and holds nobody up.
bool IsHandingOver(const Counters& c, std::chrono::steady_clock::time_point now) {
  return c.handover >= Nanoseconds(now) && c.handover <= Nanoseconds(now + kHandover);
}

// Waits for take() to have the lock, in turn (turn set) or whenever it is free, until deadline;
// sleeps between the tries, about as long as the turns ahead take. untake() lets the lock go
// again when it was had out of turn while the queue still moves.
template <typename Take, typename Untake>
bool WaitInTurn(int fd, off_t at, std::optional<std::uint64_t> turn,
                std::chrono::microseconds perTurn, std::chrono::steady_clock::time_point deadline,
                Take take, Untake untake) {
  using std::chrono::steady_clock;
  std::optional<std::uint64_t> seen;
  steady_clock::time_point progress = steady_clock::now();  // when served last changed
  for (;;) {
    const steady_clock::time_point now = steady_clock::now();
    std::int64_t ahead = 0;
    // The last holder's handover: under way, or run out.
    bool handingOver = false, handedOver = false;
    if (turn) {
      const std::optional<Counters> c = ReadCounters(fd, at);
      handingOver = c && IsHandingOver(*c, now);
      handedOver = c && c->handover != 0 && !handingOver;
      if (c && c->served != seen) {
        if (seen && c->served - *seen < 1000) {
          const auto sample = (now - progress) / static_cast<std::int64_t>(c->served - *seen);
          perTurn =
              (3 * perTurn + std::chrono::duration_cast<std::chrono::microseconds>(sample)) / 4;
        }
        seen = c->served;
        progress = now;
      }
      ahead = seen ? static_cast<std::int64_t>(*turn - *seen) : 1;
    }
    const bool stalled = now - progress >= kPatience;
    if (ahead <= 0 || (ahead == 1 && handedOver) || (stalled && !handingOver)) {
      if (take()) {
        if (ahead <= 0) return true;
        // Out of turn: only when nobody has been served meanwhile, nor handed the port over.
        const std::optional<Counters> c = ReadCounters(fd, at);
        if (!c || (c->served == seen && !IsHandingOver(*c, steady_clock::now()))) {
          return true;
        }
        untake();
        continue;
      }
    }
    if (now >= deadline) return false;
    // Next: polls often, since a turn often ends early. Further back: wakes about when it may
    // be next, so that a long queue costs few wake-ups.
    std::chrono::microseconds pause = kShortestPause;
    if (ahead > 1) pause = (ahead - 1) * perTurn / 2;
    if (stalled) pause = std::chrono::milliseconds(1);
    std::this_thread::sleep_for(
        std::clamp<std::chrono::microseconds>(pause, kShortestPause, kLongestPause));
  }
}

std::string ProgramName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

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

void RackLock::Open() { handle_ = OpenLockFile(file_, &opened_).release(); }

void RackLock::Close() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

RackLock::Held RackLock::Wait(std::chrono::milliseconds bound, Turn turn) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (handle_ < 0) Open();
    const int fd = static_cast<int>(handle_);
    turn_.reset();
    if (turn == Turn::InTurn) turn_ = Draw(fd, kRackTurns, deadline);
    const bool had = WaitInTurn(
        fd, kRackTurns, turn_, kRackTurn, deadline,
        [&] {
          if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
          if (errno != EWOULDBLOCK && errno != EINTR) {
            throw RackError(Describe(file_, "cannot lock", errno));
          }
          return false;
        },
        [&] { ::flock(fd, LOCK_UN); });
    if (!had) {
      // Served, so that those behind need not wait out their patience.
      if (turn_) Serve(fd, kRackTurns, *turn_);
      throw RackError(file_.string() + ": the rack has been held by another program for " +
                      std::to_string(bound.count()) + " ms (one stopped, or held in a debugger?)");
    }
    // Replaced or deleted since it was opened: the lock on the old file keeps nobody out.
    if (NamesFile(opened_, file_)) return Held(*this);
    Unlock();
    Close();
  }
}

void RackLock::Unlock() noexcept {
  if (turn_) Serve(static_cast<int>(handle_), kRackTurns, *turn_);
  turn_.reset();
  ::flock(static_cast<int>(handle_), LOCK_UN);
}

FileLock RackLock::WaitForPort(const std::filesystem::path& portFile,
                               std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  if (handle_ < 0) Open();
  const int fd = static_cast<int>(handle_);
  if (portTurn_ && std::chrono::steady_clock::now() < portKept_) {
    // Opened again within the handover: still this process's turn unless another took it.
    const std::optional<Counters> c = ReadCounters(fd, kPortTurns);
    if (c && c->served == *portTurn_) {
      if (std::optional<FileLock> port = FileLock::Try(portFile)) {
        ++portRun_;
        return std::move(*port);
      }
    }
  }
  PortDone();
  // Nobody waits or holds it in turn: a free port is taken without a number.
  if (const std::optional<Counters> c = ReadCounters(fd, kPortTurns); c && c->next == c->served) {
    if (std::optional<FileLock> port = FileLock::Try(portFile)) return std::move(*port);
  }
  portTurn_ = Draw(fd, kPortTurns, deadline);
  portRun_ = 1;
  std::optional<FileLock> port;
  try {
    if (WaitInTurn(
            fd, kPortTurns, portTurn_, kPortTurn, deadline,
            [&] { return (port = FileLock::Try(portFile)).has_value(); }, [&] { port.reset(); })) {
      return std::move(*port);
    }
  } catch (const RackError&) {
    PortDone();
    throw;
  }
  PortDone();
  throw PortHeld(portFile, bound);
}

void RackLock::PortDone() noexcept {
  if (portTurn_ && handle_ >= 0) Serve(static_cast<int>(handle_), kPortTurns, *portTurn_);
  portTurn_.reset();
}

void RackLock::PortClosed() noexcept {
  const auto now = std::chrono::steady_clock::now();
  const auto until = now + kHandover;
  if (portTurn_ && handle_ >= 0 && portRun_ < kPortRun &&
      UpdateCounters(
          static_cast<int>(handle_), kPortTurns,
          [&](Counters& c) { c.handover = Nanoseconds(until); }, now + kPatience)) {
    portKept_ = until;
  } else {
    PortDone();
  }
}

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
  // Closing the only descriptor of the open file drops its flock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw RackError(Describe(file, "cannot open", errno));
  }
  const struct stat info = Stat(fd.get(), file);
  if (!S_ISREG(info.st_mode)) throw RackError(file.string() + ": is not a regular file");
  CheckOwn(info, file, "file");
  auto tooLarge = [&] {
    return RackError(file.string() + ": larger than any rack's (at most " +
                     std::to_string(kMaxFileSize / 1024) + " KiB)");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileSize) throw tooLarge();
  // Read in place, in one go when the file is as large as it was; it may have grown since: read
  // no further than the limit. A read that comes short once the size seen is in has met the
  // end: a regular file gives less than asked only there, so no read is spent to hear it.
  std::string content(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    const std::size_t asked = content.size() - size;
    const ssize_t n = ::read(fd.get(), content.data() + size, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot read", errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked && size >= static_cast<std::size_t>(info.st_size)) {
      break;
    }
    if (size > kMaxFileSize) throw tooLarge();
    if (size == content.size()) content.resize(std::min<std::size_t>(size * 2, kMaxFileSize + 1));
  }
  content.resize(size);
  return content;
}

void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content) {
  constexpr auto kChanges = RackError::Stops::Changes;
  {
    auto create = [&] {
      return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    int made = create();
    // A temp file left by a process that died here is stale: whoever holds the rack's lock
    // owns it.
    if (made < 0 && errno == EEXIST) {
      if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        throw RackError(Describe(temp, "cannot remove", errno), kChanges);
      }
      made = create();
    }
    Fd fd(made);
    if (fd.get() < 0) throw RackError(Describe(temp, "cannot create", errno), kChanges);
    KeepPrivate(fd.get(), temp, kChanges);
    WriteAll(fd.get(), content, temp);
    if (::close(fd.release()) != 0)
      throw RackError(Describe(temp, "cannot write", errno), kChanges);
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
    throw RackError(Describe(target, "cannot replace", errno), kChanges);
  }
}

}  // namespace zubsim
