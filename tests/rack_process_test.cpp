// The shared rack between real processes: rack_client runs on libzubsdk, started, fed and
// killed by the test. Linux: fork, exec, pipes, signals and capabilities.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "churn.h"
#include "rack_file.h"
#include "shared_rack.h"
#include "state_file.h"

extern char** environ;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

std::string Slurp(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// One rack_client, with its standard streams on pipes.
class Client {
 public:
  Client(const std::vector<std::string>& steps, const Env& env, bool bound = false,
         const char* program = RACK_CLIENT) {
    int in[2], out[2], err[2];
    // Close-on-exec: a client started later must not keep this one's input open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
      std::abort();
    }
    std::vector<std::string> args{program};
    args.insert(args.end(), steps.begin(), steps.end());
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (!env.contains(var.substr(0, var.find('=')))) vars.push_back(var);
    }
    for (const auto& [name, value] : env) {
      if (value) vars.push_back(name + "=" + *value);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& v : vars) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      // Root writes into read-only folders; bound, it keeps to their modes like anyone.
      if (bound && ::geteuid() == 0) {
        for (int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
          if (::prctl(PR_CAPBSET_DROP, power, 0, 0, 0) != 0) ::_exit(126);
        }
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = ::fdopen(out[0], "r");
    err_ = err[0];
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (in_ >= 0) ::close(in_);
    std::fclose(out_);
    ::close(err_);
  }

  // The next line of its standard output, without the line end; empty at the end.
  std::string Line() {
    char line[256];
    if (std::fgets(line, sizeof line, out_) == nullptr) return "";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Feed(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  }
  void EndInput() {
    ::close(in_);
    in_ = -1;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  std::string Errors() { return Slurp(err_); }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
  int err_ = -1;
};

// Every line a client prints, to its end.
std::vector<std::string> RunClient(const std::vector<std::string>& steps, const Env& env,
                                   std::string* errors = nullptr, bool bound = false) {
  Client client(steps, env, bound);
  client.EndInput();
  std::vector<std::string> lines;
  for (std::string line; !(line = client.Line()).empty();) lines.push_back(line);
  if (errors != nullptr) *errors = client.Errors();
  client.Wait();
  return lines;
}

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    char name[] = "/tmp/zubsim-process-XXXXXX";
    folder_ = ::mkdtemp(name);
    file_ = folder_ / "rack.toml";
    env_ = {{"ZUBSIM_RACK", file_.string()}};
  }
  ~ProcessTest() override {
    ::chmod(folder_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_, file_;
  Env env_;
};

// A tmpfs of the test's own on a new folder, unmounted when it goes; error says why it could
// not be mounted (root, allowed to mount, can).
struct Tmpfs {
  Tmpfs(const std::filesystem::path& folder, const char* options) : at(folder) {
    std::filesystem::create_directory(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) error = std::strerror(errno);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  ~Tmpfs() {
    if (error.empty()) ::umount2(at.c_str(), MNT_DETACH);
  }
  std::filesystem::path at;
  std::string error;
};

using Lines = std::vector<std::string>;

TEST_F(ProcessTest, AValueOneProcessWritesTheNextReads) {
  EXPECT_EQ(
      RunClient({"open", "poweron", "3", "1", "4", "2.5", "write", "3", "1", "4", "7.25", "close"},
                env_),
      (Lines{"ok", "ok", "ok", "ok"}));
  EXPECT_EQ(RunClient({"open", "readpoweron", "3", "1", "4", "read", "3", "1", "4", "close"}, env_),
            (Lines{"ok", "2.500000", "7.250000", "ok"}));
}

// Held by one process longer than the bound, the port fails uart_Open in another, which says who
// holds it, until the holder closes it or dies. The opener that gave up holds nobody up while it
// still runs: the next open after the holder has gone has the port at once.
TEST_F(ProcessTest, PortHeldByOneProcessIsRefusedToAnotherUntilTheHolderEnds) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "holder killed" : "holder closes");
    Client holder({"open", "hold", "close"}, env_);
    ASSERT_EQ(holder.Line(), "ok");
    ASSERT_EQ(holder.Line(), "held");
    Client refused({"open", "wait"}, env_);
    EXPECT_EQ(refused.Line(), "fail");
    EXPECT_EQ(refused.Line(), "waiting");
    if (killed) {
      holder.Kill();
    } else {
      holder.EndInput();
      EXPECT_EQ(holder.Line(), "ok");
    }
    holder.Wait();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunClient({"open", "write", "3", "1", "4", "1.5", "close"}, env_),
              (Lines{"ok", "ok", "ok"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, zubsim::kLockBound / 2)
        << "waited on the turn of the opener that gave up";
    refused.EndInput();
    refused.Wait();
    const std::string errors = refused.Errors();
    EXPECT_NE(errors.find("rack.toml.port: the port has been held by process "), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(" (rack_client) for 2000 ms"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "said once:\n" << errors;
  }
}

// An open while another process holds the port waits for it, and has it once the holder closes it
// within the bound.
TEST_F(ProcessTest, OpenWaitsForThePortWhileItsHolderFinishes) {
  Client holder({"open", "hold", "close"}, env_);
  ASSERT_EQ(holder.Line(), "ok");
  ASSERT_EQ(holder.Line(), "held");
  Client waiter({"open", "write", "3", "1", "4", "2.5", "close"}, env_);
  waiter.EndInput();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  holder.EndInput();
  EXPECT_EQ(holder.Line(), "ok");
  EXPECT_EQ(waiter.Line(), "ok");
  EXPECT_EQ(waiter.Line(), "ok");
  EXPECT_EQ(waiter.Line(), "ok");
  EXPECT_EQ(waiter.Errors(), "");
}

// Writers killed at random instants leave the old state or the new one, never a torn one, and
// never a port that stays taken.
TEST_F(ProcessTest, WritersKilledAtRandomInstantsLeaveAConsistentRack) {
  constexpr int kKills = 300;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMicroseconds(0, 1500);
  std::array<float, 4> cells{};  // slot 3's power-on values after the last reported write
  long next = 0;
  int committedUnreported = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    Client writer({"open", "churn", std::to_string(next)}, env_);
    ASSERT_EQ(writer.Line(), "ok") << "the port was not free";
    // From its first write on, the writer spends its time in calls: the kill lands in one.
    auto take = [&](const std::string& line) {
      ASSERT_EQ(line, std::to_string(next));
      cells[static_cast<std::size_t>(next % 4)] = zubsim_test::Churned(next);
      ++next;
    };
    take(writer.Line());
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    writer.Kill();
    for (std::string line; !(line = writer.Line()).empty();) take(line);
    writer.Wait();

    const std::optional<std::string> text = zubsim::ReadFileIfPresent(file_);
    ASSERT_TRUE(text);
    zubsim::StoredRack stored;
    ASSERT_NO_THROW(stored = zubsim::ReadState(*text, file_)) << *text;
    ASSERT_TRUE(stored.rack.slots[3]);
    std::array<float, 4> found{};
    for (std::size_t ch = 0; ch < 4; ++ch) found[ch] = stored.rack.slots[3]->channels[ch].powerOn;
    std::array<float, 4> withNext = cells;
    withNext[static_cast<std::size_t>(next % 4)] = zubsim_test::Churned(next);
    if (found == withNext && found != cells) {
      // Killed between the write and its report.
      cells = withNext;
      ++next;
      ++committedUnreported;
    }
    ASSERT_EQ(found, cells) << "neither the last reported state nor the one after it";
  }
  std::cout << kKills << " kills, " << next << " writes in all, " << committedUnreported
            << " killed between a write and its report\n";
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "rack.toml" || name == "rack.toml.lock" || name == "rack.toml.port" ||
                name == "rack.toml.tmp")
        << name;
  }
}

// An exclusive flock on a file, as another program would hold it.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) std::abort();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

using Seconds = std::chrono::duration<double>;

// A rack held by another program for longer than the bound fails the call that waits for it,
// with the reason said once; the calls after it, on the handle that open did not give, fail at
// once. So an operation ends within the bound.
TEST_F(ProcessTest, CallFailsWithinTheBoundWhileAnotherProgramHoldsTheRack) {
  ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
  const auto start = std::chrono::steady_clock::now();
  std::string errors;
  Lines lines;
  {
    HeldLock held(file_.string() + ".lock");
    lines = RunClient({"open", "read", "3", "1", "4", "close"}, env_, &errors);
  }
  const Seconds took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(lines, (Lines{"fail", "fail", "fail"}));
  EXPECT_GE(took, zubsim::kLockBound);
  EXPECT_LT(took, zubsim::kLockBound + std::chrono::milliseconds(1500)) << "waited more than once";
  EXPECT_NE(errors.find("rack.toml.lock: the rack has been held by another program for 2000 ms"),
            std::string::npos)
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "said once:\n" << errors;
  EXPECT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"})) << "free again";
}

// A lock file deleted and made anew while a call waits on the old one: the waiter locks the new
// one, and so waits for the program that holds that.
TEST_F(ProcessTest, LockFileReplacedWhileWaitedOnIsLockedAgain) {
  ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
  const std::filesystem::path lock = file_.string() + ".lock";
  auto old = std::make_unique<HeldLock>(lock);
  Client waiter({"open", "close"}, env_);
  waiter.EndInput();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::filesystem::remove(lock);
  HeldLock replacement(lock);
  old.reset();
  EXPECT_EQ(waiter.Line(), "fail") << "went ahead on the deleted lock file";
}

// The port file deleted while the port is held: the next program to open takes the port, and
// its first holder loses it at its next call, so that no two programs ever work through it; also
// when the file is deleted again before that call, so that the first holder could lock a file
// of its own. Deleted again, the second holder loses the port likewise to a third program. The
// holder that lost the port says why.
TEST_F(ProcessTest, PortFileDeletedWhileHeldLeavesOneHolder) {
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "deleted again" : "deleted once");
    Client first({"open", "hold", "write", "3", "1", "4", again ? "3.5" : "1.5", "close"}, env_);
    ASSERT_EQ(first.Line(), "ok");
    ASSERT_EQ(first.Line(), "held");
    std::filesystem::remove(file_.string() + ".port");
    Client second({"open", "hold", "write", "3", "1", "4", again ? "4.5" : "2.5", "close"}, env_);
    ASSERT_EQ(second.Line(), "ok");
    ASSERT_EQ(second.Line(), "held");
    std::optional<Client> third;
    if (again) {
      std::filesystem::remove(file_.string() + ".port");
      third.emplace(Lines{"open", "hold", "close"}, env_);
      ASSERT_EQ(third->Line(), "ok");
      ASSERT_EQ(third->Line(), "held");
    }
    first.EndInput();
    EXPECT_EQ(first.Line(), "fail") << "the first holder still writes";
    EXPECT_EQ(first.Line(), "fail");
    first.Wait();
    const std::string lost = first.Errors();
    EXPECT_NE(lost.find("rack.toml.port: the port was lost: its file was deleted or replaced"),
              std::string::npos)
        << lost;
    EXPECT_EQ(std::count(lost.begin(), lost.end(), '\n'), 1) << "said once:\n" << lost;
    if (!again) {
      EXPECT_EQ(RunClient({"open"}, env_), (Lines{"fail"})) << "the second's port";
    }
    second.EndInput();
    EXPECT_EQ(second.Line(), again ? "fail" : "ok");
    EXPECT_EQ(second.Line(), again ? "fail" : "ok");
    second.Wait();
    if (third) {
      third->EndInput();
      EXPECT_EQ(third->Line(), "ok");
      third->Wait();
    }
    // Deleted again, neither of the first two holders wrote.
    EXPECT_EQ(RunClient({"open", "read", "3", "1", "4", "close"}, env_),
              (Lines{"ok", "2.500000", "ok"}));
  }
}

// Each call holds the rack from its read to its write: another process changing the rack at the
// same time (power cycles here) makes no change of the writer's go lost, and fails no call.
TEST_F(ProcessTest, TwoProcessesChangingTheRackAtOnceLoseNothing) {
  constexpr long kWrites = 400;
  ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
  Client writer({"open", "writes", std::to_string(kWrites), "close"}, env_);
  ASSERT_EQ(writer.Line(), "ok");
  std::atomic<bool> writing = true;
  std::string cyclerFault;
  int cycles = 0;
  std::thread cycler([&] {
    zubsim::SharedRack rack(file_);
    try {
      for (; writing; ++cycles) rack.PowerCycle();
    } catch (const zubsim::RackError& e) {
      cyclerFault = e.what();
    }
  });
  EXPECT_EQ(writer.Line(), "done");
  EXPECT_EQ(writer.Line(), "ok");
  writing = false;
  cycler.join();
  EXPECT_EQ(cyclerFault, "");
  EXPECT_GT(cycles, 0);
  const zubsim::RackState state = zubsim::SharedRack(file_).ModulesNow();
  ASSERT_TRUE(state.slots[3]);
  for (long k = kWrites - 4; k < kWrites; ++k) {
    EXPECT_EQ(state.slots[3]->channels[static_cast<std::size_t>(k % 4)].powerOn,
              zubsim_test::Churned(k))
        << "channel " << k % 4 << ": a write was lost";
  }
}

// A fault is said once while it lasts, and again when it comes back after a mend: of one that
// stops every call (a rack file others may write to), and of one that stops only the calls that
// change the rack (a folder that became read-only), which the reads between do not mend.
TEST_F(ProcessTest, FaultIsSaidAgainWhenItComesBackAfterAMend) {
  const std::filesystem::path rack = folder_ / "rack.toml";
  ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
  ::chmod(rack.c_str(), 0606);
  Client client({"open", "open", "wait", "open", "close", "wait", "open"}, env_);
  EXPECT_EQ(client.Line(), "fail");
  EXPECT_EQ(client.Line(), "fail");
  EXPECT_EQ(client.Line(), "waiting");
  ::chmod(rack.c_str(), 0600);
  client.Feed("mended");
  EXPECT_EQ(client.Line(), "ok");
  EXPECT_EQ(client.Line(), "ok");
  EXPECT_EQ(client.Line(), "waiting");
  ::chmod(rack.c_str(), 0606);
  client.Feed("broken again");
  EXPECT_EQ(client.Line(), "fail");
  client.EndInput();
  client.Wait();
  const std::string errors = client.Errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
  ::chmod(rack.c_str(), 0600);

  Client writer(
      {"open",  "write", "3", "1",    "4", "1",    "wait",  "read",  "3", "1", "4", "write", "3",
       "1",     "4",     "2", "read", "3", "1",    "4",     "write", "3", "1", "4", "3",     "wait",
       "write", "3",     "1", "4",    "4", "wait", "write", "3",     "1", "4", "5", "close"},
      env_, true);
  EXPECT_EQ(writer.Line(), "ok");
  EXPECT_EQ(writer.Line(), "ok");
  EXPECT_EQ(writer.Line(), "waiting");
  ::chmod(folder_.c_str(), 0555);
  writer.Feed("read-only");
  for (const char* line : {"1.000000", "fail", "1.000000", "fail", "waiting"}) {
    EXPECT_EQ(writer.Line(), line);
  }
  ::chmod(folder_.c_str(), 0700);
  writer.Feed("mended");
  EXPECT_EQ(writer.Line(), "ok");
  EXPECT_EQ(writer.Line(), "waiting");
  ::chmod(folder_.c_str(), 0555);
  writer.Feed("read-only again");
  EXPECT_EQ(writer.Line(), "fail");
  writer.EndInput();
  EXPECT_EQ(writer.Line(), "ok");
  writer.Wait();
  ::chmod(folder_.c_str(), 0700);
  const std::string writeErrors = writer.Errors();
  EXPECT_EQ(std::count(writeErrors.begin(), writeErrors.end(), '\n'), 2) << writeErrors;
}

// A folder that became read-only: reads go on, and only the calls that change the rack fail,
// which is what the library says.
TEST_F(ProcessTest, WhenOnlyWritesFailTheLibrarySaysSo) {
  ASSERT_EQ(RunClient({"open", "write", "3", "1", "4", "1.5", "close"}, env_),
            (Lines{"ok", "ok", "ok"}));
  ::chmod(folder_.c_str(), 0555);
  std::string errors;
  const Lines lines = RunClient({"open", "read", "3", "1", "4", "write", "3", "1", "4", "2.5",
                                 "read", "3", "1", "4", "close"},
                                env_, &errors, true);
  EXPECT_EQ(lines, (Lines{"ok", "1.500000", "fail", "1.500000", "ok"}));
  EXPECT_NE(errors.find("Permission denied; every call that changes the rack fails until this is "
                        "mended\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// Under any umask, what the rack makes is its user's alone, and the next program opens it: one
// that takes owner bits away too (0277, 0777) leaves no file that program cannot open.
TEST_F(ProcessTest, FoldersAndFilesArePrivateWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0000}, mode_t{0277}, mode_t{0377}, mode_t{0777}}) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mask));
    SCOPED_TRACE(std::string("umask ") + octal);
    const std::filesystem::path home = folder_ / (std::string("home-") + octal);
    std::filesystem::create_directory(home);
    const Env env = {
        {"ZUBSIM_RACK", std::nullopt}, {"XDG_STATE_HOME", std::nullopt}, {"HOME", home.string()}};
    const mode_t before = ::umask(mask);
    const Lines first =
        RunClient({"open", "write", "3", "1", "4", "1.5", "close"}, env, nullptr, true);
    const Lines next = RunClient({"open", "read", "3", "1", "4", "close"}, env, nullptr, true);
    ::umask(before);
    EXPECT_EQ(first, (Lines{"ok", "ok", "ok"}));
    EXPECT_EQ(next, (Lines{"ok", "1.500000", "ok"})) << "the next program";
    const std::filesystem::path rack = home / ".local/state/mz4_ao_poweron_safe";
    for (const auto& [path, mode] :
         std::vector<std::pair<std::filesystem::path, mode_t>>{{home / ".local", 0700},
                                                               {home / ".local/state", 0700},
                                                               {rack, 0700},
                                                               {rack / "rack.toml", 0600},
                                                               {rack / "rack.toml.lock", 0600},
                                                               {rack / "rack.toml.port", 0600}}) {
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
      EXPECT_EQ(info.st_mode & 07777, mode) << path;
    }
  }
}

struct PlaceCase {
  const char* name;
  std::function<void(const std::filesystem::path& folder, Env& env)> arrange;
  bool works;
  const char* where;   // the rack file when it works; part of the message when it does not
  bool bound = false;  // run so that root too keeps to the folder's mode
  const char* absent = nullptr;  // a file the library must not make
};

Env RackIn(const std::filesystem::path& folder) {
  return {{"ZUBSIM_RACK", (folder / "rack.toml").string()}};
}

// Through the environment: where the rack goes, and what a rack that cannot be used does.
TEST_F(ProcessTest, PlaceOfTheRackAndRacksThatCannotBeUsed) {
  const PlaceCase cases[] = {
      {"ZUBSIM_RACK first",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", (f / "named.toml").string()}, {"XDG_STATE_HOME", f.string()}};
       },
       true, "named.toml"},
      {"XDG_STATE_HOME",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", std::nullopt}, {"XDG_STATE_HOME", (f / "state").string()}};
       },
       true, "state/mz4_ao_poweron_safe/rack.toml"},
      {"HOME when XDG_STATE_HOME is unset",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", ""}, {"XDG_STATE_HOME", std::nullopt}, {"HOME", f.string()}};
       },
       true, ".local/state/mz4_ao_poweron_safe/rack.toml"},
      {"folder that does not exist",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", (f / "none" / "rack.toml").string()}};
       },
       false, "none: cannot open the folder: No such file or directory"},
      {"a folder as the file",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", f.string()}};
       },
       false, "is a folder"},
      {"read-only folder",
       [](auto& f, Env& e) {
         ::chmod(f.c_str(), 0555);
         e = {{"ZUBSIM_RACK", (f / "rack.toml").string()}};
       },
       false, "Permission denied", true},
      {"corrupt state",
       [](auto& f, Env& e) {
         std::ofstream(f / "rack.toml") << "version = 1\n[[module]\n";
         e = {{"ZUBSIM_RACK", (f / "rack.toml").string()}};
       },
       false, "rack.toml:2: not a rack state file"},
      {"bad layout",
       [](auto& f, Env& e) {
         std::ofstream(f / "layout.toml") << "[[module]]\nslot = 9\n";
         e = RackIn(f);
       },
       false, "layout.toml:2: slot must be a whole number from 1 to 7"},
      // Nothing waits on a file that is not one, nor reads one without end.
      {"a FIFO as the rack",
       [](auto& f, Env& e) {
         ::mkfifo((f / "rack.toml").c_str(), 0600);
         e = RackIn(f);
       },
       false, "rack.toml: is not a regular file"},
      {"a FIFO as the layout",
       [](auto& f, Env& e) {
         ::mkfifo((f / "layout.toml").c_str(), 0600);
         e = RackIn(f);
       },
       false, "layout.toml: is not a regular file"},
      {"/dev/zero as the layout",
       [](auto& f, Env& e) {
         std::filesystem::create_symlink("/dev/zero", f / "layout.toml");
         e = RackIn(f);
       },
       false, "layout.toml: is not a regular file"},
      {"a layout larger than any rack's",
       [](auto& f, Env& e) {
         std::ofstream(f / "layout.toml") << "# " << std::string(zubsim::kMaxFileSize, 'x');
         e = RackIn(f);
       },
       false, "layout.toml: larger than any rack's (at most 1024 KiB)"},
      // Private by default.
      {"a relative XDG_STATE_HOME is ignored",
       [](auto& f, Env& e) {
         e = {{"ZUBSIM_RACK", std::nullopt}, {"XDG_STATE_HOME", "state"}, {"HOME", f.string()}};
       },
       true, ".local/state/mz4_ao_poweron_safe/rack.toml"},
      {"a relative HOME",
       [](auto&, Env& e) {
         e = {{"ZUBSIM_RACK", std::nullopt}, {"XDG_STATE_HOME", "state"}, {"HOME", "home"}};
       },
       false, "HOME is not an absolute path (home)"},
      {"an empty HOME",
       [](auto&, Env& e) {
         e = {{"ZUBSIM_RACK", std::nullopt}, {"XDG_STATE_HOME", std::nullopt}, {"HOME", ""}};
       },
       false, "HOME is empty"},
      {"a folder others may write to",
       [](auto& f, Env& e) {
         ::chmod(f.c_str(), 0777);
         e = RackIn(f);
       },
       false, ": may be written by other users, who could move or replace what lies in it"},
      {"a rack file others may write to",
       [](auto& f, Env& e) {
         std::ofstream(f / "rack.toml") << "";
         ::chmod((f / "rack.toml").c_str(), 0606);
         e = RackIn(f);
       },
       false, "rack.toml: the file may be written by other users"},
      {"a lock file through a link",
       [](auto& f, Env& e) {
         std::filesystem::create_symlink(f / "elsewhere", f / "rack.toml.lock");
         e = RackIn(f);
       },
       false, "rack.toml.lock: is a symbolic link", false, "elsewhere"},
      {"a port file through a link",
       [](auto& f, Env& e) {
         std::filesystem::create_symlink(f / "elsewhere", f / "rack.toml.port");
         e = RackIn(f);
       },
       false, "rack.toml.port: is a symbolic link", false, "elsewhere"},
      // Every folder on the way is looked at, not only the rack's own.
      {"a folder its group may write to",
       [](auto& f, Env& e) {
         ::chmod(f.c_str(), 0770);
         e = RackIn(f);
       },
       false, ": may be written by other users, who could move or replace what lies in it"},
      {"a folder above it others may write to",
       [](auto& f, Env& e) {
         std::filesystem::create_directory(f / "rack");
         ::chmod(f.c_str(), 0703);
         e = RackIn(f / "rack");
       },
       false, ": may be written by other users"},
      {"a link on the way",
       [](auto& f, Env& e) {
         std::filesystem::create_directory(f / "real");
         std::filesystem::create_directory_symlink(f / "real", f / "link");
         e = RackIn(f / "link");
       },
       false, "link: is a symbolic link", false, "real/rack.toml.lock"},
      {"a relative ZUBSIM_RACK",
       [](auto&, Env& e) {
         e = {{"ZUBSIM_RACK", "rack.toml"}};
       },
       false, "ZUBSIM_RACK is not an absolute path (rack.toml)"},
      {"a device as ZUBSIM_RACK",
       [](auto&, Env& e) {
         e = {{"ZUBSIM_RACK", "/dev/null"}};
       },
       false, "/dev/null: is not a regular file", false, "/dev/null.lock"},
      {"controls in the path are shown escaped",
       [](auto& f, Env& e) {
         const std::filesystem::path odd = f / "new\nline\x1b[2J";
         std::filesystem::create_directory(odd);
         std::ofstream(odd / "rack.toml") << "version = 1\n[[module]\n";
         e = RackIn(odd);
       },
       false, "new\\nline\\x1B[2J/rack.toml:2: not a rack state file"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    char name[] = "/tmp/zubsim-place-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(name);
    Env env;
    c.arrange(folder, env);
    std::string errors;
    const Lines lines =
        RunClient({"open", "read", "3", "1", "4", "close", "open", "close"}, env, &errors, c.bound);
    if (c.works) {
      EXPECT_EQ(lines, (Lines{"ok", "0.000000", "ok", "ok", "ok"}));
      EXPECT_EQ(errors, "");
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / c.where));
    } else {
      EXPECT_EQ(lines, (Lines{"fail", "fail", "fail", "fail", "fail"}));
      EXPECT_NE(errors.find(c.where), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "said once:\n" << errors;
    }
    if (c.absent != nullptr) {
      EXPECT_FALSE(std::filesystem::exists(folder / c.absent)) << "made through the link";
    }
    ::chmod(folder.c_str(), 0700);
    std::filesystem::remove_all(folder);
  }
}

// A folder swapped for a link while a program uses the rack: its next call is refused, and
// nothing is written through the link.
TEST_F(ProcessTest, ALinkSwappedInForTheRacksFolderIsRefused) {
  const std::filesystem::path rack = folder_ / "rack", elsewhere = folder_ / "elsewhere";
  std::filesystem::create_directory(rack);
  std::filesystem::create_directory(elsewhere);
  Client client({"open", "write", "3", "1", "4", "1.5", "wait", "read", "3", "1", "4", "close"},
                {{"ZUBSIM_RACK", (rack / "rack.toml").string()}});
  EXPECT_EQ(client.Line(), "ok");
  EXPECT_EQ(client.Line(), "ok");
  EXPECT_EQ(client.Line(), "waiting");
  std::filesystem::rename(rack, folder_ / "moved");
  std::filesystem::create_directory_symlink(elsewhere, rack);
  client.Feed("swapped");
  EXPECT_EQ(client.Line(), "fail");
  EXPECT_EQ(client.Line(), "fail");
  client.EndInput();
  client.Wait();
  EXPECT_NE(client.Errors().find(rack.string() + ": is a symbolic link"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "rack.toml"));
}

// A rack on a file system mounted read-only serves reads; only changes fail, and say why.
// Needs a file system of its own (root, allowed to mount).
TEST_F(ProcessTest, ReadOnlyFileSystemServesReads) {
  const std::filesystem::path mounted = folder_ / "mounted";
  const Tmpfs tmpfs(mounted, "size=1m,mode=0700");
  if (!tmpfs.error.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error;
  const Env env = {{"ZUBSIM_RACK", (mounted / "rack.toml").string()}};
  ASSERT_EQ(RunClient({"open", "write", "3", "1", "4", "1.5", "close"}, env),
            (Lines{"ok", "ok", "ok"}));
  ASSERT_EQ(::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  std::string errors;
  const Lines lines = RunClient({"open", "read", "3", "1", "4", "write", "3", "1", "4", "2.5",
                                 "read", "3", "1", "4", "close"},
                                env, &errors);
  EXPECT_EQ(lines, (Lines{"ok", "1.500000", "fail", "1.500000", "ok"}));
  EXPECT_NE(errors.find("Read-only file system; every call that changes the rack fails"),
            std::string::npos)
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// What one rack_contender process did, once it has ended.
struct Outcome {
  long cycles = -1, refused = -1, lost = -1;
  std::chrono::microseconds longestWait{-1};
  int signal = 0;      // the signal that ended it; 0: it ended by itself
  std::string errors;  // what the library said on standard error
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.cycles << " cycles, " << o.refused << " refused opens, " << o.lost
             << " lost writes, longest wait " << o.longestWait.count() << " us, signal " << o.signal
             << ", errors: " << o.errors;
}

// rack_contender processes, each doing port cycles (open, read, write, keep the port `hold`,
// close) on its own output of the default layout, with a log of its holds and calls: `cycles`
// of them (0: no limit) within `seconds`.
class Contenders {
 public:
  Contenders(int processes, int cycles, const std::filesystem::path& folder, const Env& env,
             double seconds = 60, std::chrono::microseconds hold = {}) {
    constexpr std::array<std::array<int, 3>, 8> kCells{
        {{1, 0, 8}, {1, 1, 8}, {1, 2, 8}, {1, 3, 8}, {3, 0, 4}, {3, 1, 4}, {5, 0, 4}, {5, 1, 4}}};
    // All start together, once all have been started.
    const std::string start = std::to_string(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch() +
                                      std::chrono::milliseconds(300 + 10 * processes))
            .count());
    const bool own = static_cast<std::size_t>(processes) <= kCells.size();
    for (int i = 0; i < processes; ++i) {
      const auto& cell = kCells[static_cast<std::size_t>(i) % kCells.size()];
      logs_.push_back(folder / ("contender-" + std::to_string(i) + ".log"));
      clients_.push_back(std::make_unique<Client>(
          std::vector<std::string>{"rack", start, std::to_string(seconds), std::to_string(cycles),
                                   std::to_string(cell[0]), std::to_string(cell[1]),
                                   std::to_string(cell[2]), own ? "1" : "0",
                                   std::to_string(hold.count()), logs_.back().string()},
          env, false, RACK_CONTENDER));
      clients_.back()->EndInput();
    }
  }
  std::vector<Outcome> Results() {
    std::vector<Outcome> results;
    for (auto& client : clients_) {
      Outcome o;
      std::istringstream line(client->Line());
      long waitUs = -1;
      line >> o.cycles >> o.refused >> o.lost >> waitUs;
      o.longestWait = std::chrono::microseconds(waitUs);
      o.errors = client->Errors();
      const int status = client->Wait();
      if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
      results.push_back(o);
    }
    return results;
  }
  // Calls that went through after another process had opened the port since the caller did.
  int LateCalls() const {
    std::vector<std::int64_t> opens;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;  // the caller's open, the call
    for (const auto& log : logs_) {
      std::ifstream in(log);
      std::string kind;
      for (std::int64_t a, b; in >> kind >> a >> b;) {
        if (kind == "hold") opens.push_back(a);
        if (kind == "call") calls.emplace_back(a, b);
      }
    }
    std::sort(opens.begin(), opens.end());
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
      return std::lower_bound(opens.begin(), opens.end(), call.second) >
             std::upper_bound(opens.begin(), opens.end(), call.first);
    }));
  }

 private:
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::filesystem::path> logs_;
};

// Every process ended by itself, with all its cycles done and no write lost.
void ExpectWholeRuns(const std::vector<Outcome>& results, int cycles) {
  for (const Outcome& o : results) {
    EXPECT_EQ(o.signal, 0) << o;
    EXPECT_EQ(o.cycles, cycles) << o;
    EXPECT_EQ(o.lost, 0) << o;
  }
}

// No process had an open refused, waited `longest` or more for the port, or said anything.
void ExpectNoWaitOut(const std::vector<Outcome>& results, std::chrono::microseconds longest) {
  for (const Outcome& o : results) {
    EXPECT_EQ(o.refused, 0) << o;
    EXPECT_LT(o.longestWait, longest) << o;
    EXPECT_EQ(o.errors, "") << o;
  }
}

// Runs action again and again on a thread of its own while it lives.
class Meddler {
 public:
  Meddler(std::chrono::microseconds every, std::function<void()> action)
      : thread_([this, every, action = std::move(action)] {
          while (!stop_) {
            action();
            ++times_;
            std::this_thread::sleep_for(every);
          }
        }) {}
  Meddler(const Meddler&) = delete;
  Meddler& operator=(const Meddler&) = delete;
  ~Meddler() { Stop(); }
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return times_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<int> times_ = 0;
  std::thread thread_;
};

// The lock file cut to nothing, or written over with garbage, again and again while processes
// take turns on it, for the port and (the looker here) for the rack: nobody is killed, nothing
// is lost, no open is refused, no wait comes near the bound, and nothing is said.
TEST_F(ProcessTest, LockFileTruncatedOrWrittenOverDuringARunCostsNoTurn) {
  constexpr int kCycles = 600;
  const std::filesystem::path lock = file_.string() + ".lock";
  const std::string garbage(4096, '\x5a');
  const std::pair<const char*, std::function<void()>> damages[] = {
      {"truncated",
       [&] {
         std::error_code ignored;
         std::filesystem::resize_file(lock, 0, ignored);
       }},
      {"written over", [&] { std::ofstream(lock, std::ios::binary | std::ios::in) << garbage; }}};
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
    std::string lookFault;
    Meddler looker(std::chrono::microseconds(200), [&] {
      try {
        zubsim::SharedRack(file_).ModulesNow();
      } catch (const zubsim::RackError& e) {
        lookFault = e.what();
      }
    });
    Meddler damager(std::chrono::microseconds(300), damage);
    Contenders contenders(3, kCycles, folder_, env_);
    const std::vector<Outcome> results = contenders.Results();
    ExpectWholeRuns(results, kCycles);
    ExpectNoWaitOut(results, zubsim::kLockBound / 4);
    EXPECT_GT(damager.Stop(), 10);
    looker.Stop();
    EXPECT_EQ(lookFault, "");
  }
}

// A rack made on a full disk: every call fails, the reason said once, and the process ends by
// itself. Needs a small file system of its own (root, allowed to mount).
TEST_F(ProcessTest, NewRackOnAFullDiskFailsWithAMessage) {
  const std::filesystem::path full = folder_ / "full";
  const Tmpfs tmpfs(full, "size=64k,mode=0700");
  if (!tmpfs.error.empty()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << tmpfs.error;
  {
    const int fd = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  Client client({"open", "read", "3", "1", "4", "close", "open", "close"},
                {{"ZUBSIM_RACK", (full / "rack.toml").string()}});
  client.EndInput();
  Lines lines;
  for (std::string line; !(line = client.Line()).empty();) lines.push_back(line);
  const std::string errors = client.Errors();
  const int status = client.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(lines, (Lines{"fail", "fail", "fail", "fail", "fail"}));
  EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "said once:\n" << errors;
}

// The port file deleted every 20 ms while 8 processes contend for the port: no call goes
// through after another process has opened the port, and every process gets its cycles done.
TEST_F(ProcessTest, PortStaysExclusiveWhileItsFileIsDeletedAgainAndAgain) {
  constexpr int kCycles = 300;
  ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
  const std::filesystem::path port = file_.string() + ".port";
  Meddler deleter(std::chrono::milliseconds(20), [&] { ::unlink(port.c_str()); });
  Contenders contenders(8, kCycles, folder_, env_);
  ExpectWholeRuns(contenders.Results(), kCycles);
  EXPECT_GT(deleter.Stop(), 5) << "the run was too short to delete the file under it";
  EXPECT_EQ(contenders.LateCalls(), 0);
}

// Processes that open the port again at once after each close, each keeping it `hold`: none
// falls behind (the slowest does at least half the cycles of the fastest), none has an open
// refused or waits near the bound. Two busy ones take turns, and so do 64 that keep the port
// 10 ms each, whose queue is longer than half the bound.
TEST_F(ProcessTest, BusyHoldersTakeTurnsWithinTheBound) {
  struct Case {
    const char* name;
    int processes;
    std::chrono::microseconds hold;
    double seconds;
  };
  const Case cases[] = {{"two busy programs", 2, std::chrono::microseconds(0), 1.5},
                        {"64 holders of 10 ms", 64, std::chrono::milliseconds(10), 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunClient({"open", "close"}, env_), (Lines{"ok", "ok"}));
    Contenders contenders(c.processes, 0, folder_, env_, c.seconds, c.hold);
    const std::vector<Outcome> results = contenders.Results();
    long fewest = results.front().cycles, most = fewest;
    ExpectNoWaitOut(results, zubsim::kLockBound);
    for (const Outcome& o : results) {
      EXPECT_EQ(o.signal, 0) << o;
      EXPECT_EQ(o.lost, 0) << o;
      fewest = std::min(fewest, o.cycles);
      most = std::max(most, o.cycles);
    }
    EXPECT_GT(fewest, 0);
    EXPECT_GE(2 * fewest, most) << "slowest " << fewest << " cycles, fastest " << most;
  }
}

// How many waiters the port's queue holds: the open file description locks on the lock file.
int QueuedWaiters(const std::filesystem::path& lockFile) {
  struct stat info {};
  if (::stat(lockFile.c_str(), &info) != 0) return 0;
  const std::string inode = ":" + std::to_string(info.st_ino);
  std::ifstream locks("/proc/locks");
  int count = 0;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string id, kind, advisory, access, pid, file;
    fields >> id >> kind >> advisory >> access >> pid >> file;
    if (kind == "OFDLCK" && file.size() > inode.size() &&
        file.compare(file.size() - inode.size(), inode.size(), inode) == 0) {
      ++count;
    }
  }
  return count;
}

// Waits, 10 s at most, until the port's queue holds `count` waiters.
bool AwaitQueued(const std::filesystem::path& lockFile, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (QueuedWaiters(lockFile) != count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Openers that came while the port was held have it in the order they came: each reads the
// value the one before it wrote. A lock file truncated or written over while they wait costs
// none of them the bound, and none says anything.
TEST_F(ProcessTest, WaitingOpenersHaveThePortInTheOrderTheyCame) {
  constexpr int kWaiters = 4;
  const std::filesystem::path lock = file_.string() + ".lock";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"lock file as it is", [] {}},
      {"lock file truncated", [&] { std::filesystem::resize_file(lock, 0); }},
      {"lock file written over",
       [&] { std::ofstream(lock, std::ios::binary | std::ios::in) << std::string(256, '\xff'); }}};
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    Client holder({"open", "write", "3", "1", "4", "-1", "hold", "close"}, env_);
    ASSERT_EQ(holder.Line(), "ok");
    ASSERT_EQ(holder.Line(), "ok");
    ASSERT_EQ(holder.Line(), "held");
    std::vector<std::unique_ptr<Client>> waiters;
    for (int k = 0; k < kWaiters; ++k) {
      waiters.push_back(std::make_unique<Client>(
          Lines{"open", "read", "3", "1", "4", "write", "3", "1", "4", std::to_string(k), "close"},
          env_));
      waiters.back()->EndInput();
      ASSERT_TRUE(AwaitQueued(lock, k + 1)) << "waiter " << k << " never queued";
    }
    damage();
    const auto released = std::chrono::steady_clock::now();
    holder.EndInput();
    EXPECT_EQ(holder.Line(), "ok");
    for (int k = 0; k < kWaiters; ++k) {
      char before[16];
      std::snprintf(before, sizeof before, "%f", k == 0 ? -1.0 : k - 1.0);
      Client& waiter = *waiters[static_cast<std::size_t>(k)];
      const Lines lines = {waiter.Line(), waiter.Line(), waiter.Line(), waiter.Line()};
      EXPECT_EQ(lines, (Lines{"ok", before, "ok", "ok"})) << "waiter " << k;
      EXPECT_EQ(waiter.Errors(), "") << "waiter " << k;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - released, zubsim::kLockBound / 2);
    EXPECT_EQ(QueuedWaiters(lock), 0);
    holder.Wait();
  }
}

// An entry by the test on the lock file, where a waiter that came at `arrival` would queue.
class QueueEntry {
 public:
  QueueEntry(const std::filesystem::path& lockFile, zubsim::TimePoint arrival)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    struct flock entry {};
    entry.l_type = F_RDLCK;
    entry.l_whence = SEEK_SET;
    entry.l_start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(arrival.time_since_epoch()).count();
    entry.l_len = 1;
    if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &entry) != 0) std::abort();
  }
  QueueEntry(const QueueEntry&) = delete;
  QueueEntry& operator=(const QueueEntry&) = delete;
  ~QueueEntry() { ::close(fd_); }

 private:
  int fd_;
};

// A waiter stopped in the queue (Ctrl-Z, a debugger) while the port is free: an open behind it
// fails within its bound and names no holder, since none holds the port (the last one's
// signature is still in the port file); once the stopped waiter has been queued longer than
// the longest bound, it holds nobody up.
TEST_F(ProcessTest, WaiterStoppedInTheQueueHoldsOpenersUpAtMostTheBound) {
  constexpr std::chrono::milliseconds kBound{50};
  auto process = [&] {
    return zubsim::SharedRack(file_, false, zubsim::MonotonicNow, "boot", kBound);
  };
  zubsim::SharedRack last = process();
  zubsim::Handle port = last.Open("");
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(last.Close(port), 1);
  const std::filesystem::path lock = file_.string() + ".lock";
  {
    const QueueEntry stopped(lock, zubsim::MonotonicNow());
    zubsim::SharedRack opener = process();
    try {
      opener.Open("");
      ADD_FAILURE() << "went ahead of the stopped waiter";
    } catch (const zubsim::RackError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("rack.toml.port: the port has been taken by other programs waiting "
                          "before it for 50 ms"),
                std::string::npos)
          << what;
      EXPECT_EQ(what.find("held by"), std::string::npos) << what;
    }
  }
  const QueueEntry stale(
      lock, zubsim::MonotonicNow() - zubsim::kLockBound - std::chrono::milliseconds(10));
  zubsim::SharedRack opener = process();
  port = opener.Open("");
  EXPECT_NE(port, nullptr);
  EXPECT_EQ(opener.Close(port), 1);
}

}  // namespace
