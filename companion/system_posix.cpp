#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>

#include "system.h"

namespace companion {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
struct sigaction previousAction {};

void OnInterrupt(int) { stopRequested = 1; }

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::FILE* NullStream() {
  static std::FILE* const stream = std::fopen("/dev/null", "we");
  return stream != nullptr ? stream : stderr;
}

StopOnInterrupt::StopOnInterrupt() {
  stopRequested = 0;
  ::sigaction(SIGINT, nullptr, &previousAction);
  // A shell's background job has Ctrl-C ignored, so that it outlives the
  // foreground: so it stays.
  if (previousAction.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // A call under way goes on; the second Ctrl-C takes the default way out.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  ::sigaction(SIGINT, &action, nullptr);
}

StopOnInterrupt::~StopOnInterrupt() { ::sigaction(SIGINT, &previousAction, nullptr); }

bool StopRequested() { return stopRequested != 0; }

void RequestStop() { stopRequested = 1; }

std::string UserName() {
  const uid_t uid = ::geteuid();
  char buffer[4096];
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

LocalTime Now() {
  const auto clock = std::chrono::system_clock::now();
  const std::time_t now = std::chrono::system_clock::to_time_t(clock);
  LocalTime local{};
  local.milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() %
      1000);
  ::localtime_r(&now, &local.fields);
  local.offsetMinutes = local.fields.tm_gmtoff / 60;
  return local;
}

int OpenForAppending(const std::string& path, std::string& error) {
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (descriptor < 0) error = Reason();
  return descriptor;
}

bool IsEmptyFile(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && status.st_size == 0;
}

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
