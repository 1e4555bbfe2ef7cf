// The companion program's whole run, apart from main so tests can give it a
// recording library and streams of their own.
#pragma once

#include <cstdio>

#include "io_library.h"

namespace companion {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // as a shell reports a program ended by Ctrl-C
// SIGTERM and SIGHUP stop a run with 143 and 129 likewise: StopStatus (system.h) gives each.

// Makes no library call at all when the command line is malformed, or when
// the record it is asked to keep cannot be opened.
int Run(int argc, char* argv[], iolib::IoLibrary& library, std::FILE* out, std::FILE* err);

}  // namespace companion
