// Linked into every test program that loads libzubsdk: the process gets a rack of its own in a
// fresh temporary folder, named through ZUBSIM_RACK before the library's first call, so tests
// run in parallel and never touch the user's rack.
#include <cstdlib>
#include <string>

#include "scratch_folder.h"

namespace {

class ScratchRack {
 public:
  ScratchRack() {
    // putenv keeps the text itself, so it lives as long as the process.
    setting_ = "ZUBSIM_RACK=" + (folder_.path() / "rack.toml").string();
    putenv(setting_.data());
  }

 private:
  ScratchFolder folder_{"zubsim-test-"};
  std::string setting_;
};

const ScratchRack scratch;

}  // namespace
