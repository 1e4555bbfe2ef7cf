#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "system.h"
#include "utf_conversion.h"

namespace companion {

namespace {

// The exit status of what asked to stop, or 0.
std::atomic<int> stopStatus{0};
std::atomic<bool> interruptible{false};
// Set once the run that was asked to stop has ended.
HANDLE runEnded = nullptr;

// Runs on a thread of its own that the console starts.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (!interruptible) return FALSE;
  int status;
  switch (event) {
    case CTRL_C_EVENT:
      status = kStopInterrupt;
      break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      status = kStopTerminate;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  // The second one goes on to the default handler, which ends the program.
  if (!stopStatus.compare_exchange_strong(none, status)) return FALSE;
  // A closed console ends the process once this returns: the run gets the few seconds the
  // system allows to stop after its address and close the port.
  if (event == CTRL_CLOSE_EVENT && runEnded != nullptr) ::WaitForSingleObject(runEnded, 4000);
  return TRUE;
}

std::string Utf8(const wchar_t* text) {
  return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), std::wcslen(text)));
}

std::wstring Wide(const std::string& text) {
  const std::u16string wide = FromUtf8(text);
  return {wide.begin(), wide.end()};
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

std::FILE* NullStream() {
  static std::FILE* const stream = std::fopen("NUL", "wb");
  return stream != nullptr ? stream : stderr;
}

StopOnInterrupt::StopOnInterrupt() {
  stopStatus = 0;
  if (runEnded == nullptr) runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (runEnded != nullptr) ::ResetEvent(runEnded);
  interruptible = true;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() {
  interruptible = false;
  if (runEnded != nullptr) ::SetEvent(runEnded);
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool StopRequested() { return stopStatus != 0; }

int StopStatus() { return stopStatus != 0 ? stopStatus.load() : kStopInterrupt; }

void RequestStop(int status) { stopStatus = status; }

void IgnoreFileSizeSignal() {}

std::string UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!::GetUserNameW(name, &size) || name[0] == L'\0') return "unknown";
  return Utf8(name);
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size) || name[0] == L'\0') return "unknown";
  return Utf8(name);
}

LocalTime Now() {
  const auto clock = std::chrono::system_clock::now();
  const std::time_t now = std::chrono::system_clock::to_time_t(clock);
  LocalTime local{};
  local.milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() %
      1000);
  ::localtime_s(&local.fields, &now);
  // Local time read as if it were UTC, less the time.
  std::tm fields = local.fields;
  local.offsetMinutes = static_cast<long>(::_mkgmtime(&fields) - now) / 60;
  return local;
}

int OpenRecordFile(const std::string& path, std::string& error) {
  // The new file takes the folder's permissions, which are the user's own in the profile.
  const int descriptor =
      ::_wopen(Wide(path).c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (descriptor < 0) {
    error = Reason(errno);
    return -1;
  }
  // A device (NUL, CON, a COM port) or a pipe in the record's place.
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) != FILE_TYPE_DISK) {
    ::_close(descriptor);
    error = "is not a regular file";
    return -1;
  }
  return descriptor;
}

bool LockFile(int descriptor, std::string& error) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  // Another program appends one line at a time: a holder for this long has stopped.
  const ULONGLONG deadline = ::GetTickCount64() + 5000;
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole))
      return true;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) {
      error = "cannot lock it";
      return false;
    }
    if (::GetTickCount64() > deadline) {
      error = "another program has held its lock for 5 s";
      return false;
    }
    ::Sleep(2);
  }
}

void UnlockFile(int descriptor) {
  OVERLAPPED whole{};
  ::UnlockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)), 0, MAXDWORD, MAXDWORD,
                 &whole);
}

long long FileSize(int descriptor) { return ::_filelengthi64(descriptor); }

long ReadAt(int descriptor, long long offset, std::span<char> buffer) {
  // Writes go to the end whatever the position, in append mode.
  if (::_lseeki64(descriptor, offset, SEEK_SET) < 0) return -1;
  return ::_read(descriptor, buffer.data(), static_cast<unsigned>(buffer.size()));
}

bool TruncateFile(int descriptor, long long size) { return ::_chsize_s(descriptor, size) == 0; }

std::string_view LineEnd() { return "\r\n"; }

long WriteSome(int descriptor, std::string_view text, std::string& error) {
  const int written = ::_write(descriptor, text.data(), static_cast<unsigned>(text.size()));
  if (written < 0) error = Reason(errno);
  return written;
}

void CloseFile(int descriptor) { ::_close(descriptor); }

}  // namespace companion
