// One process of the contention benchmark and test: from START (seconds since the epoch) for
// SECONDS, or until it has done CYCLES port cycles (0: no limit), opens the port, reads its own
// output, writes the next value, keeps the port HOLD microseconds more and closes it, again and
// again; a refused open is tried again at once. Prints one line: cycles, refused opens, lost writes
// (a read that did not give back this process's last write; counted only with OWN, when nobody else
// writes the channel), and the longest wait in microseconds from a cycle's first open to its port.
//
// MODE rack: through libzubsdk (ZUBSIM_RACK names the rack). MODE floor: what a shared-file rack
// needs at least, doing the same work: a blocking flock on FILE.port around the cycle, and for
// each of its three calls (open, read, write) a flock on FILE.lock, the file read, parsed only
// when it changed, and for the write stored with the same exchange-rename.
//
// With LOG, appends to it, for each cycle, "hold OPENED CLOSING" (monotonic nanoseconds: the
// open's return and the close's call) and "call OPENED START" for each of its calls that went
// through, so that a checker can find a call made after another process had opened the port.
//
// Usage: rack_contender MODE START SECONDS CYCLES SLOT CHANNEL TOTAL OWN HOLD [LOG]
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "rack_file.h"
#include "state_file.h"
#include "zubsdk.h"

namespace {

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Target {
  int slot, channel, total;
};

// The floor: the shared file and its locks, and nothing else.
class FloorRack {
 public:
  explicit FloorRack(std::filesystem::path file)
      : file_(std::move(file)),
        port_(Open(file_.string() + ".port")),
        lock_(Open(file_.string() + ".lock")) {}

  void Open() { ::flock(port_, LOCK_EX); }
  void Close() { ::flock(port_, LOCK_UN); }
  bool ModulesNow() {
    return Call([](zubsim::StoredRack&) { return false; });
  }
  bool Read(Target t, float& value) {
    return Call([&](zubsim::StoredRack& s) {
      value = s.rack.slots[static_cast<std::size_t>(t.slot)]
                  ->channels[static_cast<std::size_t>(t.channel)]
                  .output;
      return false;
    });
  }
  bool Write(Target t, float value) {
    return Call([&](zubsim::StoredRack& s) {
      s.rack.slots[static_cast<std::size_t>(t.slot)]
          ->channels[static_cast<std::size_t>(t.channel)]
          .output = value;
      return true;
    });
  }

 private:
  static int Open(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) std::exit(3);
    return fd;
  }
  template <typename Change>
  bool Call(Change change) {
    ::flock(lock_, LOCK_EX);
    const std::optional<std::string> text = zubsim::ReadFileIfPresent(file_);
    if (text && text != lastText_) {
      last_ = zubsim::ReadState(*text, file_);
      lastText_ = *text;
    }
    if (change(last_)) {
      lastText_ = zubsim::WriteState(last_);
      zubsim::ReplaceContent(file_, file_.string() + ".tmp", *lastText_);
    }
    ::flock(lock_, LOCK_UN);
    return text.has_value();
  }

  std::filesystem::path file_;
  int port_, lock_;
  std::optional<std::string> lastText_;
  zubsim::StoredRack last_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10 && argc != 11) {
    std::fprintf(stderr,
                 "usage: rack_contender rack|floor START SECONDS CYCLES SLOT CHANNEL TOTAL OWN "
                 "HOLD [LOG]\n");
    return 2;
  }
  const std::string mode = argv[1];
  using Clock = std::chrono::system_clock;
  const Clock::time_point start{std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::atof(argv[2])))};
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(std::atof(argv[3])));
  const long limit = std::atol(argv[4]);
  const Target target{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
  const bool own = std::atoi(argv[8]) != 0;
  const std::chrono::microseconds hold(std::atol(argv[9]));
  FILE* log = argc == 11 ? std::fopen(argv[10], "a") : nullptr;
  std::string records;

  std::optional<FloorRack> floor;
  if (mode == "floor") floor.emplace(zubsim::FindRack().file);
  std::this_thread::sleep_until(start);
  long cycles = 0, refused = 0, lost = 0;
  std::int64_t longestWait = 0;
  float written = 0.0f;
  bool hasWritten = false;            // written holds what the last whole cycle wrote
  std::optional<std::int64_t> asked;  // the first open of the cycle under way
  while (Clock::now() < end && (limit == 0 || cycles < limit)) {
    const float next = static_cast<float>(cycles % 1000) / 100.0f;
    if (!asked) asked = MonotonicNs();
    float value = -1.0f;
    bool read = false, wrote = false;
    std::int64_t opened = 0, closing = 0;
    if (floor) {
      floor->Open();
      opened = MonotonicNs();
      floor->ModulesNow();
      read = floor->Read(target, value);
      wrote = floor->Write(target, next);
      if (hold.count() > 0) std::this_thread::sleep_for(hold);
      closing = MonotonicNs();
      floor->Close();
    } else {
      ZUB_HANDLE port = uart_Open("");
      if (port == nullptr) {
        ++refused;
        continue;
      }
      opened = MonotonicNs();
      const std::int64_t readAt = MonotonicNs();
      read = zub_ReadAO(port, target.slot, target.channel, target.total, &value) != 0;
      const std::int64_t writeAt = MonotonicNs();
      wrote = zub_WriteAO(port, target.slot, target.channel, target.total, next) != 0;
      if (hold.count() > 0) std::this_thread::sleep_for(hold);
      closing = MonotonicNs();
      const bool closed = uart_Close(port) != 0;
      if (log != nullptr) {
        const std::string cycle = "call " + std::to_string(opened) + " ";
        if (read) records += cycle + std::to_string(readAt) + "\n";
        if (wrote) records += cycle + std::to_string(writeAt) + "\n";
      }
      wrote = wrote && closed;
    }
    if (log != nullptr) {
      records += "hold " + std::to_string(opened) + " " + std::to_string(closing) + "\n";
    }
    longestWait = std::max(longestWait, opened - *asked);
    asked.reset();
    if (own && read && hasWritten && value != written) ++lost;
    // A failed cycle may or may not have written.
    hasWritten = read && wrote;
    if (hasWritten) {
      written = next;
      ++cycles;
    }
  }
  if (log != nullptr) {
    std::fputs(records.c_str(), log);
    std::fclose(log);
  }
  std::printf("%ld %ld %ld %lld\n", cycles, refused, lost,
              static_cast<long long>(longestWait / 1000));
  return 0;
}
