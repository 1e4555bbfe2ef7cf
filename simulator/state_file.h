// The shared rack's state file: its modules as RackState, with what tells a power-up is due.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "backplane.h"
#include "rack_error.h"

namespace zubsim {

// 2: the file says how many modules it holds and ends with a mark, so that one cut short at any
// byte is refused; files of version 1 have neither and cannot be told whole.
inline constexpr std::int64_t kStateVersion = 2;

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

// A state file that a newer version wrote: not damaged, only not this version's to read.
class NewerStateError : public RackError {
 public:
  using RackError::RackError;
};

// Throws RackError naming the file (and the line where there is one) for a state that is no
// TOML, not this program's, cut short, from an earlier version, or not a rack; NewerStateError
// for one from a newer version.
StoredRack ReadState(std::string_view text, const std::filesystem::path& file);

}  // namespace zubsim
