// Where the I/O library this process runs with was loaded from: the linked
// name is resolved by the loader, so only the running process knows the file.
#pragma once

#include <string>

namespace iolib {

// The library file's absolute path in UTF-8; empty if the system cannot tell.
std::string LoadedLibraryPath();

}  // namespace iolib
