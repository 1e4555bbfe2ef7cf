// What the companion needs from the operating system beyond standard C++:
// one source file per platform (system_posix.cpp, system_win32.cpp).
#pragma once

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace companion {

bool IsTerminal(std::FILE* stream);

// A stream that takes everything and keeps nothing; never null.
std::FILE* NullStream();

// Ctrl-C (SIGINT, or the console's Ctrl-C and Ctrl-Break on Windows) asks the
// run to stop after the current address while a StopOnInterrupt lives; a
// second one ends the program at once, as usual.
class StopOnInterrupt {
 public:
  StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
  ~StopOnInterrupt();
};
bool StopRequested();
// What Ctrl-C does; for tests, which cannot press it.
void RequestStop();

// For the commissioning record, in UTF-8; a number or "unknown" when the
// system has no name.
std::string UserName();
std::string HostName();
struct LocalTime {
  std::tm fields;
  long offsetMinutes;  // east of UTC
  int milliseconds;    // past fields' second
};
LocalTime Now();

// A file opened for appending, created private to the user (0600) if new,
// never truncated: its descriptor, or -1 and why in error.
int OpenForAppending(const std::string& path, std::string& error);
bool IsEmptyFile(int descriptor);
// One write: how much of text it took, or -1 and why in error.
long WriteSome(int descriptor, std::string_view text, std::string& error);
void CloseFile(int descriptor);

}  // namespace companion
