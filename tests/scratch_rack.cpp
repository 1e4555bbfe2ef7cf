// Linked into every test program that loads libzubsdk: the process gets a rack of its own in a
// fresh temporary folder, named through ZUBSIM_RACK before the library's first call, so tests
// run in parallel and never touch the user's rack.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

class ScratchRack {
 public:
  ScratchRack() {
    std::random_device random;
    const auto temp = std::filesystem::temp_directory_path();
    do {
      folder_ = temp / ("zubsim-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder_));
    // putenv keeps the text itself, so it lives as long as the process.
    setting_ = "ZUBSIM_RACK=" + (folder_ / "rack.toml").string();
    putenv(setting_.data());
  }
  ScratchRack(const ScratchRack&) = delete;
  ScratchRack& operator=(const ScratchRack&) = delete;
  ~ScratchRack() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
  std::string setting_;
};

const ScratchRack scratch;

}  // namespace
