// mz4ao check-library [PATH]: says, from a library's file alone, whether it can take the
// place of ZUBSDK.dll / libzubsdk.so.1 for this program, and which package or build it fits.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "library_image.h"
#include "zubsdk_functions.h"

namespace companion {

// The fourteen functions the programs import, by the names they import them.
inline constexpr const char* kZubsdkFunctions[] = {
#define COMPANION_FUNCTION_NAME(kind, name) #name,
    ZUBSDK_FUNCTIONS(COMPANION_FUNCTION_NAME)
#undef COMPANION_FUNCTION_NAME
};

// The build of this program, which would call the library: its name, format and processor.
struct CallingBuild {
  std::string name;  // "win64", "win32", "Linux x86-64"
  ImageFormat format;
  ImageMachine machine;
};

// The report on the library's bytes, and whether it fits `build`.
struct LibraryVerdict {
  std::string report;
  bool fits;
};
LibraryVerdict JudgeLibrary(const std::string& name, std::span<const std::byte> bytes,
                            const CallingBuild& build);

// The whole command: arguments are those after "check-library". Exit status 0 when the
// library fits this program, 1 when not, 2 for a usage error.
int CheckLibrary(std::span<const std::string> arguments, std::FILE* out, std::FILE* err);

// The line for a library the program cannot use, with what to do about it.
std::string UnusableLibraryText(const std::string& file, std::string problem);

// Per platform (check_library_posix.cpp, check_library_win32.cpp): the file of the program
// itself, as a UTF-8 path.
std::optional<std::string> ThisProgramPath();

}  // namespace companion
