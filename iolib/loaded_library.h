// Which I/O library a program runs on: the file the loader took, and whether it is the
// simulated rack. For --version, so that a user who swapped the library can see the swap hold.
#pragma once

#include <string>

namespace iolib {

// Exported by the simulated rack beside the library's fourteen functions. Another library need
// not have it, so it is looked up by name at run time, never imported.
inline constexpr char kSimulatedRackMarker[] = "zubsim_SimulatedRack";

struct LoadedLibrary {
  std::string path;        // the file, links resolved; empty when there is none
  bool simulated = false;  // it exports kSimulatedRackMarker
  std::string problem;     // with no path: why
};

// The I/O library this process is linked against, as the loader found it.
LoadedLibrary LinkedLibraryFile();
// The I/O library the programs beside this one load, opened here by its name through this
// program's own search path: for a tool that works without it (zubsim).
LoadedLibrary LibraryByName();
// The library in the file, and whether it is the simulated rack; or no library, and why.
LoadedLibrary FoundLibrary(std::string path, bool simulated);
LoadedLibrary NoLibrary(std::string problem);
// The library a program that does not link it opens for its whole life, found as a linked one
// would be (Linux: by name through the program's run path, never the working folder; Windows:
// ZUBSDK.dll in the program's own folder only). `module` stays open until the program ends;
// without it, `file` names what was tried and `problem` says why it failed.
struct OpenedLibrary {
  void* module = nullptr;
  std::string file;
  std::string problem;
};
OpenedLibrary OpenProgramLibrary();
// A function of an opened library: under its plain name or, on 32-bit Windows, a decorated
// name whose argument size is `argumentBytes` (_f@N, f@N) or the cdecl form _f. Null when there
// is none; `misfit` then names a decorated export of another size, which cannot be called.
struct FoundFunction {
  void (*address)() = nullptr;
  std::string misfit;
};
FoundFunction FindFunction(void* module, const char* name, unsigned argumentBytes);
// One line: "I/O library: PATH (the simulated rack)", or "(not the simulated rack)".
std::string Describe(const LoadedLibrary& library);

}  // namespace iolib
