// The processes waiting to open the port, on Linux: first come, first served, each waiting at
// most its bound.
//
// A waiter is queued by a read lock (an open file description's lock, which flock does not see)
// on one byte of the rack's lock file, at the offset of its arrival in nanoseconds of the
// monotonic clock, which every process of the boot shares. It is the head when no lock lies on
// a byte before its own, and then tries the port. In between it sleeps until the port file is
// closed by a program that had it open for writing (inotify): that is how a holder lets the
// port go, and how a head that gives up leaves it, even when killed.
//
//            Take
//              |
//              v
//   nobody queued, port free? --- yes --------------------------------> HOLDER
//              | no                                                       ^
//              v                                                          |
//   +----> QUEUED: a lock on the byte at its arrival --- head, port free -+ (lock let go)
//   |        |   ^   |
//   |        |   |   +--- the bound has passed ---> GAVE UP: lock let go, RackError
//   |        v   |
//   |      ASLEEP until the port file is closed (8 turns or fewer from the head), 1 ms at most
//   |        |
//   +- lock file replaced or deleted: the same byte locked on the file the path names
//
// The queue is nothing but these locks, which the kernel keeps: a waiter that gives up, or dies,
// leaves it at once, and a lock file truncated or written over loses no place in it. A holder
// that closes the port and opens it again queues behind those already waiting. An entry older
// than the longest bound is a waiter's that does not run (stopped, or held in a debugger: a
// running one has given up by then), and holds nobody up.
//
// Every close wakes each waiter that waits for one; with 64 busy processes that crowd of
// wake-ups halved the throughput. So only the waiters within kNearHead turns of the head wait
// for closes, and those further back look every 1 ms, by when a turn or more of theirs has gone
// by (a port cycle takes about 100 us). The head keeps the port file it tries open, so that its
// tries wake nobody. Where inotify cannot be had (its instances used up, say), a waiter looks
// every 1 ms; a file system without these locks keeps no queue, and every waiter is the head.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "posix_file.h"
#include "rack_file.h"

namespace zubsim {

namespace {

// The longest sleep between two looks: for what no close tells (a waiter ahead that stopped
// running, a port file replaced meanwhile, no inotify).
constexpr auto kLongestSleep = std::chrono::milliseconds(1);
constexpr int kNearHead = 8;

off_t Nanoseconds(std::chrono::nanoseconds span) { return span.count(); }

// How many other queues have a lock in [from, to), counted up to `most`. The kernel answers
// with the first lock it was given of those in the range, which is the oldest of them.
int Ahead(int fd, off_t from, off_t to, int most) {
  int count = 0;
  while (count < most && from < to) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = from;
    probe.l_len = to - from;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) break;
    ++count;
    from = probe.l_start + 1;
  }
  return count;
}

// Queues at, or with F_UNLCK leaves, the byte at `at`.
void Mark(int fd, off_t at, short type) {
  struct flock entry {};
  entry.l_type = type;
  entry.l_whence = SEEK_SET;
  entry.l_start = at;
  entry.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &entry);
}

// Sleeps until a program closes the port file it had open for writing (closes: inotify on it;
// -1: not told), or until `until`, 1 ms at most; true when a close woke it.
bool SleepUntilClosed(int closes, std::chrono::steady_clock::time_point until) {
  const auto span = std::clamp<std::chrono::steady_clock::duration>(
      until - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0), kLongestSleep);
  if (closes < 0) {
    std::this_thread::sleep_for(span);
    return false;
  }
  const timespec timeout{0, static_cast<long>(Nanoseconds(span))};
  pollfd ready{closes, POLLIN, 0};
  if (::ppoll(&ready, 1, &timeout, nullptr) <= 0) return false;
  // Closes in a row that nobody read are told as one: one read takes them all.
  alignas(inotify_event) char events[4096];
  [[maybe_unused]] const ssize_t n = ::read(closes, events, sizeof events);
  return true;
}

}  // namespace

FileLock PortQueue::Take(const std::filesystem::path& portFile, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  auto open = [&] {
    Close();
    handle_ = posix::OpenLockFile(file_, &opened_).release();
  };
  if (handle_ < 0 || !posix::NamesFile(opened_, file_)) open();
  if (Ahead(static_cast<int>(handle_), 0, std::numeric_limits<off_t>::max(), 1) == 0) {
    if (std::optional<FileLock> port = FileLock::Try(portFile)) return std::move(*port);
  }
  const off_t place = Nanoseconds(MonotonicNow().time_since_epoch());
  Mark(static_cast<int>(handle_), place, F_RDLCK);
  struct Leave {
    PortQueue& queue;
    off_t place;
    ~Leave() {
      if (queue.handle_ >= 0) Mark(static_cast<int>(queue.handle_), place, F_UNLCK);
    }
  } leave{*this, place};
  if (closes_ < 0) closes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  posix::Fd tried(-1);  // the port file, while this waiter is the head
  FileId triedId;
  // After a close has woken it, a waiter looks at the queue and the port only; after a sleep
  // that nothing woke, also at whether the paths still name the files it has open.
  for (bool woken = true;;) {
    if (!woken && !posix::NamesFile(opened_, file_)) {
      open();
      Mark(static_cast<int>(handle_), place, F_RDLCK);
    }
    if ((!woken || !watching_) && closes_ >= 0) {
      watching_ = ::inotify_add_watch(static_cast<int>(closes_), portFile.c_str(),
                                      IN_CLOSE_WRITE | IN_DONT_FOLLOW) >= 0;
    }
    const off_t horizon =
        std::max<off_t>(0, Nanoseconds(MonotonicNow().time_since_epoch() - kLockBound));
    const int ahead = Ahead(static_cast<int>(handle_), horizon, place, kNearHead);
    if (ahead == 0) {
      if (tried.get() < 0 || (!woken && !posix::NamesFile(triedId, portFile))) {
        tried.reset(posix::OpenLockFile(portFile, &triedId).release());
      }
      if (::flock(tried.get(), LOCK_EX | LOCK_NB) == 0) {
        if (posix::NamesFile(triedId, portFile)) return FileLock(tried.release(), triedId);
        tried.reset();  // deleted or replaced meanwhile: the lock keeps nobody out
        woken = false;
        continue;
      }
      if (errno != EWOULDBLOCK) throw RackError(posix::Describe(portFile, "cannot lock", errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) throw PortNotHad(portFile, bound);
    woken = SleepUntilClosed(ahead < kNearHead ? static_cast<int>(closes_) : -1, deadline);
  }
}

void PortQueue::Close() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

PortQueue::~PortQueue() {
  Close();
  if (closes_ >= 0) ::close(static_cast<int>(closes_));
}

}  // namespace zubsim
