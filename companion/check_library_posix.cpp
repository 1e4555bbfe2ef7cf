#include <link.h>

#include <filesystem>
#include <string_view>

#include "check_library.h"

namespace companion {

// The loader's own list of what it loaded: the libzubsdk.so.1 it bound this program to.
std::optional<std::string> LoadedLibraryPath() {
  std::optional<std::string> found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (!name.ends_with("/libzubsdk.so.1")) return 0;
        *static_cast<std::optional<std::string>*>(data) = std::string(name);
        return 1;
      },
      &found);
  return found;
}

std::optional<std::string> ThisProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace companion
