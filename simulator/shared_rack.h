// The one rack of a machine and user, shared by every process through its state file.
//
// Every call locks the rack (FILE.lock, waiting at most kLockBound), takes its modules from FILE,
// runs on them and puts back what changed, replacing FILE in one step. Before the call the rack
// powers up when the file is new, when the machine has booted since the last power-up, or when the
// modules of the layout file (layout.toml beside FILE) have changed; a layout that does not read
// counts as unchanged (LayoutFault says why), and fails only what needs it: a power-up. A state
// file that cannot be read is kept as it is, and a copy under a name of its own beside it
// (FILE.damaged-DIGEST, which the message names); it fails every call until reset. The port is held
// across processes by a lock on FILE.port for as long as it is open, so it comes free when its
// holder ends, however it ends; an open waits for it, in turn, as long as for the rack. A port file
// deleted or replaced while held loses the port at the holder's first call after another program
// took the port on the new one, and that call fails saying so: that program records in FILE which
// port file it holds, so a call that finds FILE unchanged need not look again.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "backplane.h"
#include "layout_file.h"
#include "private_path.h"
#include "rack_file.h"
#include "state_file.h"

namespace zubsim {

class SharedRack {
 public:
  // createFolder: make the file's folder when it is missing (for the user's default rack).
  // Tests give a clock, a boot and a bound on the waits of their own.
  explicit SharedRack(std::filesystem::path file, bool createFolder = false,
                      Clock clock = MonotonicNow, std::string boot = BootId(),
                      std::chrono::milliseconds bound = kLockBound);
  SharedRack(SharedRack&&) = default;
  SharedRack& operator=(SharedRack&&) = delete;

  const std::filesystem::path& File() const { return file_; }
  const std::filesystem::path& LayoutFile() const { return layoutFile_; }

  // Each of these is one call on the rack; they throw RackError when the rack cannot be used.
  template <typename Call>
  auto Run(Call&& call) {
    std::invoke_result_t<Call, Backplane&> result{};
    Transact([&](Backplane& b) { result = call(b); }, Power::AsDue);
    return result;
  }
  Handle Open(const char* connection);
  std::int32_t Close(Handle port);
  void PowerCycle();
  // Where the state file it replaced was kept, when that could not be read.
  std::optional<std::filesystem::path> FactoryReset();
  // The modules as they are now, with every due trip applied.
  RackState ModulesNow();
  // Why the layout file did not read at the last call that went through: the rack kept the
  // modules it had. Empty when it read, or when there is none.
  const std::string& LayoutFault() const {
    static const std::string kNone;
    return layout_ && inStepWithFile_ ? layout_->fault : kNone;
  }
  // Null while the port is free; else who holds it ("process 1234 (mz4ao)", or "another
  // program" when the holder cannot be told).
  std::optional<std::string> PortHolder();

  // Whether port is the port this process has open. A call on any other handle fails anyway,
  // and then needs no rack: it fails at once, even while the rack is held.
  bool HoldsPort(Handle port) const {
    return port != nullptr && port_ && backplane_.OpenPort() == port;
  }
  // A call on what belongs to this process alone (the selected slot), without the rack.
  template <typename Call>
  auto RunLocal(Call&& call) {
    return call(backplane_);
  }
  // How many calls on the rack went through, and how many of them stored a change: a fault is
  // mended once a call of the kind it stopped goes through.
  struct CallCounts {
    std::uint64_t calls = 0, writes = 0;
  };
  CallCounts Counts() const { return counts_; }

 private:
  enum class Power { AsDue, Cycle, Factory };
  void Transact(const std::function<void(Backplane&)>& call, Power power);
  // Puts the modules of the rack file's text (none: a new rack) into backplane_, powered up as
  // due; true when they then differ from what the file holds.
  bool Load(const std::optional<std::string>& text, const std::optional<std::string>& layoutText,
            Power power);
  // Parses a layout text once for as long as it stays the same.
  void TakeLayout(const std::optional<std::string>& layoutText);
  StoredRack ReadStateFile(const std::string& text);
  std::filesystem::path KeepAside(std::string_view text);
  void KeepAsideBeforeReset();
  void CheckPlace();
  void CheckFolder();
  void KeepThePort();
  void DropThePort();

  std::filesystem::path file_, lockFile_, portPath_, tempFile_, layoutFile_;
  platform::PrivateFolder folder_;  // the rack's, with every folder above it
  bool createFolder_;
  std::chrono::milliseconds bound_;
  std::string boot_;
  Backplane backplane_;
  RackLock lock_;
  PortQueue portQueue_;
  std::optional<FileLock> port_;  // while this process has the port open
  CallCounts counts_;
  // What the rack and layout files held at this process's last call, so that unchanged files
  // are neither parsed nor checked again, and the digest of that layout.
  std::optional<std::string> lastText_, lastLayout_;
  std::string layoutDigest_;
  // The layout file's text as last parsed, with its modules, their digest or why it did not read.
  struct LayoutRead {
    std::optional<std::string> text;
    Layout layout;
    std::string digest, fault;
  };
  std::optional<LayoutRead> layout_;
  std::optional<std::filesystem::path> keptAside_;  // by the last reset
  // The port file the rack file names (StoredRack::portFile), and the one port_ holds.
  std::string recordedPortFile_, heldPortFile_;
  // Whether the last call went through: backplane_ then holds the modules of lastText_, and the
  // rack's place has been checked.
  bool inStepWithFile_ = false;
};

}  // namespace zubsim
