// The rack's layout file, as a user (or anything that can write the file) gives it.
#include <string_view>

#include "fuzz_target.h"
#include "layout_file.h"
#include "rack_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    zubsim::ParseLayout(text, "layout.toml");
  } catch (const zubsim::RackError&) {
    // a refusal is the answer for a bad file
  }
  return 0;
}
