// The one rack of a machine and user, shared by every process through its state file.
//
// Every call locks the rack (FILE.lock), takes its modules from FILE, runs on them and puts back
// what changed, replacing FILE in one step. Before the call the rack powers up when the file is
// new, when the machine has booted since the last power-up, or when the layout file (layout.toml
// beside FILE) has changed. A file that cannot be read is kept as it is and fails every call.
// The port is held across processes by a lock on FILE.port for as long as it is open, so it
// comes free when its holder ends, however it ends.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "backplane.h"
#include "rack_file.h"
#include "state_file.h"

namespace zubsim {

class SharedRack {
 public:
  // createFolder: make the file's folder when it is missing (for the user's default rack).
  // Tests give a clock and a boot of their own.
  explicit SharedRack(std::filesystem::path file, bool createFolder = false,
                      Clock clock = MonotonicNow, std::string boot = BootId());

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
  void FactoryReset();
  // The modules as they are now, with every due trip applied.
  RackState Look();
  // Whether some process holds the port at this moment.
  bool PortHeld();

 private:
  enum class Power { AsDue, Cycle, Factory };
  void Transact(const std::function<void(Backplane&)>& call, Power power);

  std::filesystem::path file_, lockFile_, portFile_, tempFile_, layoutFile_;
  bool createFolder_;
  std::string boot_;
  Backplane backplane_;
  std::optional<FileLock> port_;  // while this process has the port open
  // What the file held at this process's last look, so an unchanged file is not parsed again.
  std::optional<std::string> lastText_;
  StoredRack lastStored_;
};

}  // namespace zubsim
