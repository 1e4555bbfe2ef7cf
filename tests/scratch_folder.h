// A folder of a test's own: fresh, in the temporary folder, open to its user alone, and removed
// with all it holds when it goes.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    std::random_device random;
    const auto temp = std::filesystem::temp_directory_path();
    do {
      path_ = temp / (std::string(prefix) + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
