// The private-file policy of private_path.h with the descriptors it works on: for a caller that
// then opens the file in the folder it was given, without looking the path up again.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace platform {

// The folder, opened with O_PATH once every folder on its way has passed; -1 and why in error
// otherwise (errno is left as the failed step set it, 0 for a refusal by the policy).
int OpenPrivateFolder(const std::filesystem::path& folder, std::string& error);

// Why a file is not the user's own private one (another user's, or writable by its group or by
// others); empty when it is.
std::string PrivateFileProblem(const struct stat& info);

}  // namespace platform
