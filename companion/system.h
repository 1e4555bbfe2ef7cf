// What the companion needs from the operating system beyond standard C++:
// one source file per platform (system_posix.cpp, system_win32.cpp).
#pragma once

#include <cstdio>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace companion {

bool IsTerminal(std::FILE* stream);

// A stream that takes everything and keeps nothing; never null.
std::FILE* NullStream();

// Ctrl-C (SIGINT), SIGTERM and SIGHUP (on Windows the console's Ctrl-C, and
// Ctrl-Break or its closing for SIGTERM) ask the run to stop after the current
// address while a StopOnInterrupt lives; a second one ends the program at
// once, as usual. One ignored when the program starts (a background job's
// Ctrl-C, nohup's SIGHUP) stays ignored.
class StopOnInterrupt {
 public:
  StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
  ~StopOnInterrupt();
};
bool StopRequested();
// What asked, as the exit status a shell gives a program it ended: 128 and the
// signal's number (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).
int StopStatus();
inline constexpr int kStopInterrupt = 130, kStopTerminate = 143, kStopHangUp = 129;
// What the signal of that status does; for tests, which cannot send one.
void RequestStop(int status = kStopInterrupt);

// A file size limit makes a write fail instead of ending the program (SIGXFSZ); nothing on
// Windows.
void IgnoreFileSizeSignal();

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

// The record's file, opened to read and append without following a symbolic link or
// waiting on a FIFO: refused unless it is a regular file of the user's own that only the user
// may write, in a folder that passes the private-file policy (platform/private_path.h; a
// relative name is taken in the working folder). Created 0600 whatever the umask. Its
// descriptor, or -1 and why in error.
int OpenRecordFile(const std::string& path, std::string& error);
// The file's lock, shared by every program that keeps this record; waits at most a few
// seconds for another holder. False and why in error.
bool LockFile(int descriptor, std::string& error);
void UnlockFile(int descriptor);
// The file's length, or -1.
long long FileSize(int descriptor);
// Up to buffer.size() bytes from offset: how many, or -1.
long ReadAt(int descriptor, long long offset, std::span<char> buffer);
bool TruncateFile(int descriptor, long long size);
// One write: how much of text it took, or -1 and why in error.
long WriteSome(int descriptor, std::string_view text, std::string& error);
// What ends a line in a text file here: LF, or CR LF on Windows.
std::string_view LineEnd();
void CloseFile(int descriptor);

}  // namespace companion
