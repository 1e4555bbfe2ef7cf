#include <filesystem>

#include "check_library.h"

namespace companion {

std::optional<std::string> ThisProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace companion
