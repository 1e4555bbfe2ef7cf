// The shared rack's state file: its modules as RackState, with what tells a power-up is due.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "backplane.h"

namespace zubsim {

inline constexpr std::int64_t kStateVersion = 1;

struct StoredRack {
  std::string boot;          // the boot of the machine the rack was last powered up in
  std::string layoutDigest;  // of the layout file it was powered up with
  // Which port file the program that last took the port holds (FileLock::Identity; empty when
  // none has been recorded): one that takes another is then seen by every other at its next call.
  std::string portFile;
  RackState rack;
  bool operator==(const StoredRack&) const = default;
};

std::string WriteState(const StoredRack& stored);

// Throws RackError naming the file (and the line where there is one) for a state that is no
// TOML, not this program's, from a newer version, or not a rack.
StoredRack ReadState(std::string_view text, const std::filesystem::path& file);

}  // namespace zubsim
