/*
 * Carries out stop requests, user and host names, local time and the record's file on POSIX calls.
 * While a StopOnInterrupt lives, the handler only notes the first signal in stopSignal, which the
 * run polls through StopRequested. That state is shared by the whole program, so two such objects
 * must not overlap. The file functions work on the descriptor OpenRecordFile returns; none of them
 * takes the lock itself, so callers hold LockFile around steps that belong together.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <thread>

#include "private_folder_posix.h"
#include "system.h"

namespace companion {

namespace {

// The signal that asked to stop, or 0.
volatile std::sig_atomic_t stopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Both arrays run parallel to kStopSignals: the action to put back, and whether our handler
// replaced it.
struct sigaction previousActions[std::size(kStopSignals)]{};
volatile std::sig_atomic_t handled[std::size(kStopSignals)] = {};

// Runs in signal context, so it may call only async-signal-safe functions, as sigaction is. After
// Ctrl-C, stopSignal is 2 and a following SIGTERM ends the program by its default action.
void OnStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
  // The second one, of any of them, takes the default way out.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (handled[i] != 0) ::sigaction(kStopSignals[i], &fallback, nullptr);
  }
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::FILE* NullStream() {
  // Opened once and shared by all callers, so none may close it.
  static std::FILE* const stream = std::fopen("/dev/null", "we");
  return stream != nullptr ? stream : stderr;
}

StopOnInterrupt::StopOnInterrupt() {
  stopSignal = 0;
  // The handler reads all of handled, so this loop fills it before the next one installs the first
  // handler.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], nullptr, &previousActions[i]);
    handled[i] = previousActions[i].sa_handler != SIG_IGN;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Blocks the other stop signals while the handler runs, so a second cannot cut in before the
  // defaults are set.
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // A call under way goes on.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (handled[i] != 0) ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

// Puts the former actions back even where the handler had set the default. stopSignal stays, so
// StopRequested and StopStatus still answer after the run, until the next StopOnInterrupt clears
// it.
StopOnInterrupt::~StopOnInterrupt() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (handled[i] != 0) ::sigaction(kStopSignals[i], &previousActions[i], nullptr);
    handled[i] = 0;
  }
}

bool StopRequested() { return stopSignal != 0; }

// SIGTERM is 15, giving 143; with no request it answers 130, as for Ctrl-C.
int StopStatus() { return 128 + (stopSignal != 0 ? stopSignal : SIGINT); }

void RequestStop(int status) { stopSignal = status - 128; }

// With the signal ignored, a write past the limit fails with EFBIG, which WriteSome reports.
void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::string UserName() {
  const uid_t uid = ::geteuid();
  char buffer[4096];
  passwd entry{};
  passwd* found = nullptr;
  // An entry too long for the buffer counts as not found and gives the number.
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string HostName() {
  // One byte is held back, so a name cut short still ends in zero.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

LocalTime Now() {
  // Seconds and milliseconds come from one reading; two could straddle a second and disagree.
  const auto clock = std::chrono::system_clock::now();
  const std::time_t now = std::chrono::system_clock::to_time_t(clock);
  LocalTime local{};
  local.milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() %
      1000);
  ::localtime_r(&now, &local.fields);
  // tm_gmtoff is in seconds: 3600 gives 60, -12600 gives -210.
  local.offsetMinutes = local.fields.tm_gmtoff / 60;
  return local;
}

namespace {

// Non-blocking, so that a FIFO or a device in the record's place is refused instead of waited
// on; read and write, since a FIFO opened to write alone without a reader fails unexplained.
int OpenInFolder(int folder, const char* name, bool create) {
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int descriptor;
  do {
    // O_EXCL makes creation fail with EEXIST when the name is taken, so the mode is only ever set
    // on a file made here.
    descriptor = create ? ::openat(folder, name, flags | O_CREAT | O_EXCL, 0600)
                        : ::openat(folder, name, flags);
  } while (descriptor < 0 && errno == EINTR);
  // The umask may have taken the owner's own bits.
  if (descriptor >= 0 && create && ::fchmod(descriptor, 0600) != 0) {
    // close may change errno, which the caller reads to tell why.
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
    return -1;
  }
  return descriptor;
}

}  // namespace

int OpenRecordFile(const std::string& path, std::string& error) {
  const std::filesystem::path given(path);
  const std::string name = given.filename().string();
  // A path ending in a slash, such as "logs/", has an empty file name.
  if (name.empty() || name == "." || name == "..") {
    error = "is a folder, not a file";
    return -1;
  }
  // A relative name is the working folder's, whose folders are looked at as well.
  std::error_code noFolder;
  const std::filesystem::path file = std::filesystem::absolute(given, noFolder);
  if (noFolder) {
    error = "cannot tell the working folder: " + noFolder.message();
    return -1;
  }
  // Another user could swap the record in its folder, or a folder above it.
  const int folder = platform::OpenPrivateFolder(file.parent_path(), error);
  if (folder < 0) return -1;
  int descriptor = -1;
  // New, or there already: a file removed between the two tries is tried again.
  for (int attempt = 0; attempt < 3 && descriptor < 0; ++attempt) {
    descriptor = OpenInFolder(folder, name.c_str(), true);
    if (descriptor < 0 && errno == EEXIST) descriptor = OpenInFolder(folder, name.c_str(), false);
    // ENOENT here means the file was there for the first try and gone for the second; any other
    // error would only repeat.
    if (descriptor < 0 && errno != ENOENT) break;
  }
  // Reason reads errno, so this comes before the folder is closed.
  if (descriptor < 0)
    error =
        errno == ELOOP ? "is a symbolic link; the record is never written through one" : Reason();
  ::close(folder);
  if (descriptor < 0) return -1;
  struct stat info {};
  // Looks at the open descriptor, not the name, so the file judged is the one that will be
  // written.
  if (::fstat(descriptor, &info) != 0) {
    error = Reason();
  } else if (!S_ISREG(info.st_mode)) {
    error = "is not a regular file";
  } else if (const std::string problem = platform::PrivateFileProblem(info); !problem.empty()) {
    error = problem;
  } else if (::fcntl(descriptor, F_SETFL, O_APPEND) != 0) {  // blocking from here
    error = Reason();
  } else {
    // F_SETFL replaces the status flags, which is why O_APPEND was named again while O_NONBLOCK
    // went. The caller now owns the descriptor and ends it with CloseFile.
    return descriptor;
  }
  ::close(descriptor);
  return -1;
}

bool LockFile(int descriptor, std::string& error) {
  // Another program appends one line at a time: a holder for this long has stopped.
  constexpr auto kPatience = std::chrono::seconds(5);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Asks without blocking and sleeps between tries, since a blocking flock could not keep to the
  // deadline.
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = "cannot lock it: " + Reason();
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error = "another program has held its lock for 5 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void UnlockFile(int descriptor) { ::flock(descriptor, LOCK_UN); }

long long FileSize(int descriptor) {
  struct stat info {};
  return ::fstat(descriptor, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Leaves the file position alone. Fewer bytes than asked are possible, and 0 means the end.
long ReadAt(int descriptor, long long offset, std::span<char> buffer) {
  ssize_t got;
  do {
    got = ::pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool TruncateFile(int descriptor, long long size) {
  int result;
  do {
    result = ::ftruncate(descriptor, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

std::string_view LineEnd() { return "\n"; }

// May take only part of text, and the caller must send the rest. error is left untouched unless
// the result is -1.
long WriteSome(int descriptor, std::string_view text, std::string& error) {
  ssize_t written;
  do {
    written = ::write(descriptor, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) error = Reason();
  return static_cast<long>(written);
}

void CloseFile(int descriptor) { ::close(descriptor); }

}  // namespace companion
