// Cost of one libzubsdk call on the shared rack against its floor: a rack that does only what a
// rack shared through files must (flock the lock file; read the layout and the rack file; parse
// them with the same reader only when they changed; run the call; when it changed the modules,
// write the file and exchange it into place), with none of the library's checks of where the
// rack lives and who holds what. The two run alternately, round by round, each on a rack of its
// own, and each case prints the median time per call of both and the ratio of each round's pair,
// lowest and median.
//
// Usage: rack_call_bench ROUNDS LAYOUT, LAYOUT being default (the built-in rack), full (seven
// modules of 64 channels) or remembered (the built-in rack, with 32 modules of 64 channels
// remembered out of it). ZUBSIM_RACK names the library's rack file; its folder must be empty.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backplane.h"
#include "layout_file.h"
#include "rack_file.h"
#include "shared_rack.h"
#include "state_file.h"
#include "zubsdk.h"

namespace {

constexpr int kCallsPerRound = 200;
constexpr int kWarmUpRounds = 2;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "rack_call_bench: %s\n", what.c_str());
  std::exit(1);
}

std::filesystem::path WithSuffix(std::filesystem::path file, std::string_view suffix) {
  file += suffix;
  return file;
}

// Null when missing; refuses what a rack must refuse (no regular file, another user's).
std::optional<std::string> ReadIfPresent(const std::filesystem::path& file) {
  static const uid_t user = ::geteuid();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(file.string() + ": " + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user ||
      static_cast<std::uintmax_t>(info.st_size) > zubsim::kMaxFileSize) {
    Fail(file.string() + ": not a rack's file");
  }
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t size = 0;
  for (ssize_t n; (n = ::read(fd, text.data() + size, text.size() - size)) > 0;) {
    size += static_cast<std::size_t>(n);
    if (size == text.size()) text.resize(size * 2);
  }
  ::close(fd);
  text.resize(size);
  return text;
}

// The floor: one process's view of a rack shared through its files.
class FloorRack {
 public:
  explicit FloorRack(std::filesystem::path file)
      : file_(file),
        temp_(WithSuffix(file, ".tmp")),
        layoutFile_(file.parent_path() / "layout.toml"),
        portFile_(WithSuffix(file, ".port")),
        lockFd_(::open(WithSuffix(file, ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                       0600)),
        boot_(zubsim::BootId()) {
    if (lockFd_ < 0) Fail("cannot open the floor's lock file");
  }

  template <typename Call>
  int Run(Call call) {
    ::flock(lockFd_, LOCK_EX);
    std::optional<std::string> layout = ReadIfPresent(layoutFile_);
    std::optional<std::string> text = ReadIfPresent(file_);
    bool changed = false;
    if (!parsedLayout_ || layout != layoutText_) {
      modules_ = layout ? zubsim::ParseLayout(*layout, layoutFile_) : zubsim::Layout();
      digest_ = layout ? std::to_string(std::hash<std::string>()(*layout)) : "built-in";
      layoutText_ = std::move(layout);
      parsedLayout_ = true;
      text_.reset();  // read anew, and powered up when the layout is another
    }
    if (!text) {
      backplane_.FactoryReset(Modules());
      changed = true;
    } else if (text != text_) {
      zubsim::StoredRack stored = zubsim::ReadState(*text, file_);
      backplane_.Restore(std::move(stored.rack));
      if (stored.boot != boot_ || stored.layoutDigest != digest_) {
        backplane_.PowerUp(Modules());
        changed = true;
      }
      text_ = std::move(text);
    }
    const std::uint64_t revision = backplane_.Revision();
    const int result = call(backplane_);
    if (changed || backplane_.Revision() != revision) Write();
    ::flock(lockFd_, LOCK_UN);
    return result;
  }

  zubsim::Handle Open() {
    Run([&](zubsim::Backplane& b) {
      portFd_ = ::open(portFile_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (portFd_ < 0 || ::flock(portFd_, LOCK_EX | LOCK_NB) != 0) Fail("the floor's port");
      static const std::string signature = "process " + std::to_string(::getpid()) + "\n";
      if (::pwrite(portFd_, signature.data(), signature.size(), 0) < 0) Fail("the port file");
      handle_ = b.uart_Open("");
      return 1;
    });
    return handle_;
  }
  int Close(zubsim::Handle port) {
    const int closed = backplane_.uart_Close(port);
    ::close(portFd_);
    return Run([&](zubsim::Backplane&) { return closed; });
  }
  void PowerCycle() {
    Run([&](zubsim::Backplane& b) {
      b.PowerUp(Modules());
      return 1;
    });
  }

 private:
  std::span<const zubsim::ModuleSpec> Modules() const {
    return layoutText_ ? modules_.Modules() : std::span(zubsim::kDefaultRack);
  }
  void Write() {
    std::string next = zubsim::WriteState({boot_, digest_, "", backplane_.State()});
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
      ::unlink(temp_.c_str());
      fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0 || ::fchmod(fd, 0600) != 0 ||
        ::write(fd, next.data(), next.size()) != static_cast<ssize_t>(next.size()) ||
        ::close(fd) != 0) {
      Fail("cannot write the floor's rack");
    }
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, file_.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(temp_.c_str());
    } else if (::rename(temp_.c_str(), file_.c_str()) != 0) {
      Fail("cannot replace the floor's rack");
    }
    text_ = std::move(next);
  }

  std::filesystem::path file_, temp_, layoutFile_, portFile_;
  int lockFd_;
  int portFd_ = -1;
  std::string boot_, digest_;
  std::optional<std::string> layoutText_, text_;
  bool parsedLayout_ = false;
  zubsim::Layout modules_;
  zubsim::Backplane backplane_{zubsim::MonotonicNow};
  zubsim::Handle handle_ = nullptr;
};

std::string Module(int slot, std::string_view model) {
  return "[[module]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + std::string(model) +
         "\"\nchannels = 64\n";
}

// The layout both racks are given, and the module the calls address: slot and channel count.
struct Setup {
  std::int32_t slot = 3, total = 4;
};

Setup Arrange(std::string_view layout, const std::filesystem::path& rackFile,
              const std::filesystem::path& floorFile) {
  const std::filesystem::path rackLayout = rackFile.parent_path() / "layout.toml";
  auto put = [&](const std::string& text) { std::ofstream(rackLayout, std::ios::binary) << text; };
  if (layout == "full") {
    std::string text;
    for (int slot = zubsim::kFirstSlot; slot <= zubsim::kLastSlot; ++slot) {
      text += Module(slot, "QB488");
    }
    put(text);
    std::filesystem::copy_file(rackLayout, floorFile.parent_path() / "layout.toml");
    return {3, 64};
  }
  if (layout == "remembered") {
    // Five racks of seven modules each, one after the other: 35 modules leave, 32 stay in mind.
    zubsim::SharedRack rack(rackFile);
    for (int round = 0; round < 5; ++round) {
      std::string text;
      for (int slot = zubsim::kFirstSlot; slot <= zubsim::kLastSlot; ++slot) {
        text += Module(slot, "R" + std::to_string(round) + "-" + std::to_string(slot));
      }
      put(text);
      rack.ModulesNow();
    }
    std::filesystem::remove(rackLayout);
    if (rack.ModulesNow().remembered.size() != zubsim::kMaxRemembered) Fail("not 32 remembered");
    std::filesystem::copy_file(rackFile, floorFile);
    return {};
  }
  if (layout != "default") Fail("unknown layout " + std::string(layout));
  return {};
}

float Value(int i) { return static_cast<float>(i % 20) / 4.0f - 2.5f; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One case: the work of a round on either rack, timed by the round itself.
struct Case {
  const char* name;
  std::function<double()> rack, floor;
};

double Time(const std::function<int(int)>& call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsPerRound; ++i) {
    if (call(i) == 0) Fail("a call failed");
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         kCallsPerRound;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  const std::string_view layout = argc > 2 ? argv[2] : "default";
  const char* named = std::getenv("ZUBSIM_RACK");
  if (named == nullptr || rounds < 1) Fail("usage: ZUBSIM_RACK=FILE rack_call_bench ROUNDS LAYOUT");
  const std::filesystem::path rackFile = named;
  const std::filesystem::path floorFolder = rackFile.parent_path() / "floor";
  std::filesystem::create_directory(floorFolder);
  std::filesystem::permissions(floorFolder, std::filesystem::perms::owner_all);
  const std::filesystem::path floorFile = floorFolder / rackFile.filename();
  const Setup at = Arrange(layout, rackFile, floorFile);

  FloorRack floor(floorFile);
  ZUB_HANDLE port = uart_Open("");
  zubsim::Handle floorPort = floor.Open();
  if (port == nullptr || floorPort == nullptr) Fail("no port");
  // A second program on each rack, which changes it between two calls of the first.
  zubsim::SharedRack otherRack(rackFile);
  FloorRack otherFloor(floorFile);

  auto read = [&](ZUB_HANDLE p) {
    float v = 0;
    return zub_ReadAO(p, at.slot, 1, at.total, &v);
  };
  auto floorRead = [&](zubsim::Handle p) {
    float v = 0;
    return floor.Run(
        [&](zubsim::Backplane& b) { return b.zub_ReadAO(p, at.slot, 1, at.total, &v); });
  };
  auto floorWrite = [&](zubsim::Handle p, int i) {
    return floor.Run(
        [&](zubsim::Backplane& b) { return b.zub_WriteAO(p, at.slot, 1, at.total, Value(i)); });
  };
  // Only the first call after the other program's change is timed.
  auto afterOther = [](const std::function<void()>& change, const std::function<int()>& call) {
    double total = 0;
    for (int i = 0; i < kCallsPerRound; ++i) {
      change();
      const auto start = std::chrono::steady_clock::now();
      if (call() == 0) Fail("a call failed");
      total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count();
    }
    return total / kCallsPerRound;
  };

  const Case cases[] = {
      {"read-ao (changes nothing)", [&] { return Time([&](int) { return read(port); }); },
       [&] { return Time([&](int) { return floorRead(floorPort); }); }},
      {"write-ao (replaces the file)",
       [&] {
         return Time([&](int i) { return zub_WriteAO(port, at.slot, 1, at.total, Value(i)); });
       },
       [&] { return Time([&](int i) { return floorWrite(floorPort, i); }); }},
      {"button: open, write-ao, close",
       [&] {
         uart_Close(port);
         const double took = Time([&](int i) {
           ZUB_HANDLE p = uart_Open("");
           const int ok = zub_WriteAO(p, at.slot, 1, at.total, Value(i));
           return uart_Close(p) & ok;
         });
         port = uart_Open("");
         return took;
       },
       [&] {
         floor.Close(floorPort);
         const double took = Time([&](int i) {
           zubsim::Handle p = floor.Open();
           const int ok = floorWrite(p, i);
           return floor.Close(p) & ok;
         });
         floorPort = floor.Open();
         return took;
       }},
      {"read-ao after another program wrote",
       [&] { return afterOther([&] { otherRack.PowerCycle(); }, [&] { return read(port); }); },
       [&] {
         return afterOther([&] { otherFloor.PowerCycle(); }, [&] { return floorRead(floorPort); });
       }},
  };

  std::printf("%-36s %10s %10s %13s\n", ("layout " + std::string(layout) + ":").c_str(),
              "rack (us)", "floor (us)", "ratio min med");
  for (const Case& c : cases) {
    std::vector<double> rackTimes, floorTimes, ratios;
    for (int round = 0; round < rounds + kWarmUpRounds; ++round) {
      const double r = c.rack();
      const double f = c.floor();
      if (round < kWarmUpRounds) continue;
      rackTimes.push_back(r);
      floorTimes.push_back(f);
      ratios.push_back(r / f);
    }
    std::printf("%-36s %10.1f %10.1f %6.2f %6.2f\n", c.name, Median(rackTimes), Median(floorTimes),
                *std::min_element(ratios.begin(), ratios.end()), Median(ratios));
  }
  uart_Close(port);
  floor.Close(floorPort);
}
