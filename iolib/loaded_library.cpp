/*
 * Builds the two outcomes of a library search, a path or a problem, and words them for the user;
 * Describe() tells them apart by the empty path alone, so FoundLibrary() needs a non-empty one.
 */
#include "loaded_library.h"

#include <utility>

namespace iolib {

LoadedLibrary FoundLibrary(std::string path, bool simulated) {
  LoadedLibrary library;
  library.path = std::move(path);
  library.simulated = simulated;
  return library;
}

LoadedLibrary NoLibrary(std::string problem) {
  LoadedLibrary library;
  library.problem = std::move(problem);
  return library;
}

std::string Describe(const LoadedLibrary& library) {
  if (library.path.empty()) return "I/O library: none (" + library.problem + ")\n";
  return "I/O library: " + library.path +
         (library.simulated ? " (the simulated rack)\n" : " (not the simulated rack)\n");
}

}  // namespace iolib
