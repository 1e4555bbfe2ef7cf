/*
 * Finds out whether a display answers before the toolkit is started. OpenDisplay reads the
 * environment, lets ProbeWayland and ProbeX11 each try the display named for them, and either
 * reports success with an empty optional or joins the reasons into one line. The Wayland probe
 * speaks to the socket directly, while the X probe loads libxcb at run time and connects on a
 * separate thread. Waiting for an answer is bounded by kWaitSeconds in each probe.
 */
#include "display_open.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::detail {

namespace {

constexpr int kWaitSeconds = 5;
const std::string kNoAnswer =
    "it accepted the connection but did not answer within " + std::to_string(kWaitSeconds) + " s";

// A variable that is unset and one that is set to nothing both come back as an empty string, so
// the probes treat them alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The outcome of one probe. If tried is false, the environment named no display of that kind;
// failure holds text only when a display was tried and did not answer.
struct Probe {
  bool tried = false;
  bool answered = false;
  std::string failure;
};

// Owns a file descriptor and closes it on every way out of a function. Copying is barred because
// two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Connects to the compositor's socket and asks for a round trip (wl_display.sync: object 1,
// opcode 0, a new callback 2); any reply within the wait is an answer.
std::string AskCompositor(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing null as well: with the 108 bytes Linux gives sun_path, 107
  // characters is the longest that fits.
  if (path.size() >= sizeof address.sun_path) return "the socket's path is too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Without blocking: a compositor whose queue of connections is full answers EAGAIN at once.
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return std::strerror(errno);
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::strerror(errno);
  // The second word carries the message's size in bytes in its upper half and the opcode in its
  // lower half: three words of 4 bytes make 12, and opcode 0 adds nothing.
  const std::array<std::uint32_t, 3> sync = {1, 12u << 16, 2};
  // MSG_NOSIGNAL turns a connection that is already closed into an error return; otherwise SIGPIPE
  // would end the program.
  if (send(socket.get(), sync.data(), sizeof sync, MSG_NOSIGNAL) != sizeof sync)
    return std::strerror(errno);
  pollfd reply = {socket.get(), POLLIN, 0};
  const int ready = poll(&reply, 1, kWaitSeconds * 1000);
  if (ready == 0) return kNoAnswer;
  if (ready < 0) return std::strerror(errno);
  char byte = 0;
  // One byte is enough to prove an answer. A hang-up also wakes poll, and only the read tells it
  // from a reply, by returning 0.
  const ssize_t got = recv(socket.get(), &byte, 1, 0);
  if (got < 0) return std::strerror(errno);
  if (got == 0) return "it closed the connection";
  return "";
}

Probe ProbeWayland() {
  std::string name = Environment("WAYLAND_DISPLAY");
  // The default name is assumed only when the session says it is a Wayland one; otherwise the
  // probe counts as not tried.
  if (name.empty() && Environment("XDG_SESSION_TYPE") == "wayland") name = "wayland-0";
  if (name.empty()) return {};
  const std::string what = "Wayland (" + name + "): ";
  std::string path = name;
  // An absolute name is the socket's path itself. A plain one lies in the runtime directory:
  // wayland-1 under /run/user/1000 gives /run/user/1000/wayland-1.
  if (name.front() != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty())
      return {true, false, what + "XDG_RUNTIME_DIR is not set, so the socket cannot be found"};
    path = runtime + "/" + name;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
    return {true, false, what + "the socket " + path + " does not exist"};
  if (const std::string reason = AskCompositor(path); !reason.empty())
    return {true, false, what + "no compositor answers on " + path + ": " + reason};
  return {true, true, ""};
}

using XcbConnect = void* (*)(const char*, int*);
using XcbHasError = int (*)(void*);
using XcbDisconnect = void (*)(void*);

// The X connection's outcome, shared with the thread that makes it.
struct XAttempt {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  int error = 0;
};

// What the X library says on standard error while it connects (a server's refusal, say) is
// taken instead, so that the reason comes in the one line with the rest.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    int ends[2];
    // Neither end blocks: the library cannot stall on a full pipe, and Restore cannot wait for
    // text that was never written. If no pipe can be made, standard error stays as it is and
    // Restore returns an empty string.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_ = ends[0];
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
      close(read_);
      read_ = -1;
    }
    // Standard error itself is now the writing end, so this extra descriptor is not needed.
    close(ends[1]);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  ~StandardErrorCapture() {
    Restore();
    if (read_ >= 0) close(read_);
  }
  // Standard error back as it was, and the first line said meanwhile.
  std::string Restore() {
    // Setting saved_ to -1 makes a second call harmless, which matters because the destructor
    // calls Restore again after ProbeX11 has done so.
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::string said;
    char buffer[512];
    ssize_t got = 0;
    // The size is tested before each read, so the text can pass 4096 by less than one buffer.
    // Reading ends at the end of the pipe or when it has nothing more to give.
    while (read_ >= 0 && said.size() < 4096 && (got = read(read_, buffer, sizeof buffer)) > 0)
      said.append(buffer, static_cast<std::size_t>(got));
    said = said.substr(0, said.find('\n'));
    while (!said.empty() && (said.back() == '\r' || said.back() == ' ')) said.pop_back();
    return said;
  }

 private:
  int read_ = -1;
  int saved_ = -1;
};

// Connects on a thread of its own: the connection's setup waits for the server's reply, and a
// server that accepts and never answers must not hold up the start. On time-out the thread is
// left to end with the process.
std::optional<int> ConnectX(XcbConnect connectX, XcbHasError hasError, XcbDisconnect disconnect) {
  // Shared ownership, because after a time-out this function returns while the thread may still
  // write its result.
  auto attempt = std::make_shared<XAttempt>();
  std::thread([attempt, connectX, hasError, disconnect] {
    // Null arguments make libxcb take the display from DISPLAY. It returns a connection object
    // even on failure, so the error is asked of that object, and it is released in either case.
    void* connection = connectX(nullptr, nullptr);
    const int error = hasError(connection);
    disconnect(connection);
    const std::lock_guard lock(attempt->lock);
    attempt->done = true;
    attempt->error = error;
    attempt->finished.notify_all();
  }).detach();
  std::unique_lock lock(attempt->lock);
  // The condition covers both a thread that finished before the wait began and a wake-up without
  // cause.
  if (!attempt->finished.wait_for(lock, std::chrono::seconds(kWaitSeconds),
                                  [&attempt] { return attempt->done; }))
    return std::nullopt;
  return attempt->error;
}

// libxcb's connection errors, as its header numbers them.
constexpr int kXcbParseError = 5;
constexpr int kXcbInvalidScreen = 6;

Probe ProbeX11() {
  const std::string display = Environment("DISPLAY");
  if (display.empty()) return {};
  const std::string what = "X11 (" + display + "): the display cannot be opened: ";
  // The toolkit's X plugin is built on libxcb, so it is there wherever the plugin can run.
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return {true, false, what + "libxcb.so.1 cannot be loaded: " + dlerror()};
  // The library is not unloaded afterwards, since after a time-out the detached thread may still
  // be running inside it.
  const auto connectX = reinterpret_cast<XcbConnect>(dlsym(xcb, "xcb_connect"));
  const auto hasError = reinterpret_cast<XcbHasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<XcbDisconnect>(dlsym(xcb, "xcb_disconnect"));
  if (connectX == nullptr || hasError == nullptr || disconnect == nullptr)
    return {true, false, what + "libxcb.so.1 lacks its connection calls"};
  StandardErrorCapture capture;
  const std::optional<int> error = ConnectX(connectX, hasError, disconnect);
  // Standard error is put back here, before the caller prints the reason there.
  const std::string said = capture.Restore();
  if (!error) return {true, false, what + kNoAnswer};
  if (*error == 0) return {true, true, ""};
  // The library's own words come before the error codes, and the codes before the guess from the
  // socket below, so the most exact reason known is the one given.
  if (!said.empty()) return {true, false, what + said};
  if (*error == kXcbParseError) return {true, false, what + "DISPLAY is not a display name"};
  if (*error == kXcbInvalidScreen) return {true, false, what + "the X server has no such screen"};
  // Split at the last colon, as a host may contain colons itself. For :179.0 the host is empty and
  // the number becomes 179, giving the socket /tmp/.X11-unix/X179.
  const std::size_t colon = display.rfind(':');
  const std::string host = display.substr(0, colon == std::string::npos ? 0 : colon);
  std::string number = colon == std::string::npos ? display : display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  const std::string socket = "/tmp/.X11-unix/X" + number;
  struct stat status {};
  // Only a local display has a socket file to look for; for a remote host the general reason below
  // is given.
  if ((host.empty() || host == "unix") && stat(socket.c_str(), &status) != 0)
    return {true, false, what + "no X server runs there (no socket " + socket + ")"};
  return {true, false,
          what + "the X server did not accept the connection (not running, or not authorised)"};
}

}  // namespace

std::optional<std::string> OpenDisplay() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  const bool mayUseX = platform.empty() || platform == "xcb";
  const bool mayUseWayland = platform.empty() || platform.starts_with("wayland");
  // Another platform plugin was asked for, so there is no display to test and the empty result
  // means go on.
  if (!mayUseX && !mayUseWayland) return std::nullopt;

  const Probe wayland = mayUseWayland ? ProbeWayland() : Probe{};
  const Probe x11 = mayUseX ? ProbeX11() : Probe{};
  // One answer is enough, since the toolkit may then use that display.
  if (wayland.answered || x11.answered) return std::nullopt;
  if (!wayland.tried && !x11.tried) {
    if (mayUseX && mayUseWayland) return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return mayUseX ? "no display: DISPLAY is not set" : "no display: WAYLAND_DISPLAY is not set";
  }
  std::vector<std::string> tried;
  if (wayland.tried) tried.push_back(wayland.failure);
  if (x11.tried) tried.push_back(x11.failure);
  // A variable that is not set is mentioned only beside a display that was tried and failed, and
  // after it.
  if (mayUseWayland && !wayland.tried) tried.push_back("Wayland: WAYLAND_DISPLAY is not set");
  if (mayUseX && !x11.tried) tried.push_back("X11: DISPLAY is not set");
  std::string reason = "no display: ";
  for (std::size_t i = 0; i < tried.size(); ++i) reason += (i > 0 ? "; " : "") + tried[i];
  return reason;
}

}  // namespace fw::detail
