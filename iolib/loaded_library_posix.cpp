#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "loaded_library.h"
#include "zubsdk.h"

namespace iolib {

std::string LoadedLibraryPath() {
  // The address of one of its functions names the object that defines it.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&::zub_ReadAO), &info) == 0 || info.dli_fname == nullptr)
    return {};
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

}  // namespace iolib
