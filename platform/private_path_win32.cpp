// On Windows the folders of the user's profile are private already, and what is made in them
// inherits their access list: only the path itself is checked.
#include "private_path.h"
#include "visible_text.h"

namespace platform {

std::string PrivateFolderProblem(const std::filesystem::path& folder) {
  if (!IsAnchored(folder)) return VisibleText(folder.string()) + ": is not an absolute path";
  return "";
}

std::string PrivateFolder::Problem() { return PrivateFolderProblem(folder_); }

}  // namespace platform
