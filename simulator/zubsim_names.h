// What zubsim's help names that differs between the systems: one source file per platform
// (zubsim_names_posix.cpp, zubsim_names_win32.cpp).
#pragma once

#include <string_view>

namespace zubsim {

// The I/O library's file, as the programs load it.
extern const std::string_view kLibraryFile;
// Where the rack lies when ZUBSIM_RACK names no file, as a sentence's end.
extern const std::string_view kDefaultRackPlace;

}  // namespace zubsim
