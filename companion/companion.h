// The companion program's whole run, apart from main so tests can give it a
// recording library and streams of their own.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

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

// The library, opened only when a run calls it (not for --help, --version, a usage error or a
// dry run); null, with the line to show in `problem`, when it cannot serve.
using LibraryOpener = std::function<iolib::IoLibrary*(std::string& problem)>;
int Run(int argc, char* argv[], const LibraryOpener& open, std::FILE* out, std::FILE* err);

}  // namespace companion
