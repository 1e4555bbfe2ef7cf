// The loaded library's file from the loader itself: dladdr for the library that defines a
// function, dlinfo for one opened by name.
#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "loaded_library.h"

namespace iolib {

namespace {

constexpr char kLibraryName[] = "libzubsdk.so.1";

std::string LoaderError(const char* fallback) {
  const char* error = dlerror();
  return error != nullptr ? error : fallback;
}

// The file with its links resolved: the alternatives system reaches a library through two.
std::string RealPath(const char* file) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(file, nullptr), &std::free);
  return real ? std::string(real.get()) : std::string(file);
}

LoadedLibrary FromHandle(void* handle, const char* file) {
  return FoundLibrary(RealPath(file), dlsym(handle, kSimulatedRackMarker) != nullptr);
}

}  // namespace

LoadedLibrary LinkedLibraryFile() {
  void* function = dlsym(RTLD_DEFAULT, "zub_ReadAO");
  Dl_info info{};
  if (function == nullptr || dladdr(function, &info) == 0 || info.dli_fname == nullptr)
    return NoLibrary("this program is not linked against " + std::string(kLibraryName));
  // Already loaded: RTLD_NOLOAD only hands out a handle to it.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return NoLibrary(LoaderError("the library cannot be looked into"));
  LoadedLibrary library = FromHandle(handle, info.dli_fname);
  dlclose(handle);
  return library;
}

LoadedLibrary LibraryByName() {
  // The loader searches the run path of the object that calls it; a sanitizer's dlopen would
  // be that caller, so the call that is not intercepted serves.
  void* handle = dlmopen(LM_ID_BASE, kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return NoLibrary(LoaderError("it cannot be loaded"));
  link_map* map = nullptr;
  LoadedLibrary library;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
    library = FromHandle(handle, map->l_name);
  else
    library = NoLibrary(LoaderError("the loader does not say where it found it"));
  dlclose(handle);
  return library;
}

OpenedLibrary OpenProgramLibrary() {
  // Global, so that the loader's own answer (LinkedLibraryFile) names it as for a linked one.
  void* handle = dlmopen(LM_ID_BASE, kLibraryName, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) return {nullptr, kLibraryName, LoaderError("it cannot be loaded")};
  link_map* map = nullptr;
  const bool named = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
                     map->l_name != nullptr && map->l_name[0] != '\0';
  return {handle, named ? RealPath(map->l_name) : kLibraryName, {}};
}

FoundFunction FindFunction(void* module, const char* name, unsigned) {
  // One calling convention and no decorated names on this system.
  return {reinterpret_cast<void (*)()>(dlsym(module, name)), {}};
}

}  // namespace iolib
