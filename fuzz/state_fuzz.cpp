// The rack's state file, as any program of the user (or a damaged disk) may leave it. What
// reads as a rack must write back to text that reads as the same rack.
#include <cstdlib>
#include <string_view>

#include "fuzz_target.h"
#include "rack_error.h"
#include "state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zubsim::StoredRack stored;
  try {
    stored = zubsim::ReadState(text, "rack.toml");
  } catch (const zubsim::RackError&) {
    return 0;  // a refusal is the answer for a bad file
  }
  if (!(zubsim::ReadState(zubsim::WriteState(stored), "rack.toml") == stored)) std::abort();
  return 0;
}
