// The shared rack's files on Windows: LockFileEx, and MoveFileExW that replaces a file in one
// step. The boot is told by its time: now less the milliseconds since the machine started.
// The rack's default folder is in the user's %LOCALAPPDATA%, private to the user already; the
// lock files are opened without FILE_SHARE_DELETE, so nobody deletes them while they are in use.
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <thread>
#include <utility>

#include "lock_signature.h"
#include "rack_file.h"
#include "system_text_win32.h"

namespace zubsim {

namespace {

constexpr const wchar_t* kProgramFolder = L"mz4_ao_poweron_safe";
// Two readings of the boot time in one boot differ by clock corrections only.
constexpr long long kBootTolerance = 60;  // seconds

// In UTF-8, as the path is: the system's message in its own language.
std::string Describe(const std::filesystem::path& file, std::string_view what, DWORD error) {
  return file.string() + ": " + std::string(what) + ": " + iolib::SystemMessage(error);
}

const wchar_t* NonEmptyEnv(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr && *value != L'\0' ? value : nullptr;
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&&) = delete;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// No reparse point is followed: a link in the lock file's place is refused.
OwnedHandle OpenLockFile(const std::filesystem::path& file) {
  OwnedHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    throw RackError(Describe(file, "cannot open the lock file", ::GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    throw RackError(file.string() + ": is not a regular file");
  }
  return handle;
}

// The locked byte lies far past the signature, which others then still read.
constexpr DWORD kLockedByteHigh = 1;

bool Lock(HANDLE handle, DWORD flags) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
}

bool IsLockTaken(DWORD error) { return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING; }

std::string ProgramName() {
  wchar_t path[MAX_PATH] = L"";
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).filename().string();
}

std::optional<long long> BootSeconds(std::string_view id) {
  long long seconds = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), seconds);
  if (error != std::errc{} || end != id.data() + id.size()) return std::nullopt;
  return seconds;
}

}  // namespace

RackLocation FindRack() {
  if (const wchar_t* named = NonEmptyEnv(L"ZUBSIM_RACK")) return NamedRack(named);
  const wchar_t* local = NonEmptyEnv(L"LOCALAPPDATA");
  if (local == nullptr) {
    throw RackError("neither ZUBSIM_RACK nor LOCALAPPDATA is set: no place for the rack");
  }
  return {std::filesystem::path(local) / kProgramFolder / L"rack.toml", true};
}

// %LOCALAPPDATA% is the user's own, and what is made in it inherits its access list.
void MakePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
}

std::string BootId() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const unsigned long long hundredNs =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const unsigned long long upMs = ::GetTickCount64();
  return std::to_string((hundredNs / 10000 - upMs) / 1000);  // seconds since 1601
}

bool IsSameBoot(std::string_view recorded, std::string_view current) {
  const std::optional<long long> a = BootSeconds(recorded), b = BootSeconds(current);
  if (!a || !b) return recorded == current;
  return std::llabs(*a - *b) <= kBootTolerance;
}

TimePoint MonotonicNow() {
  // The performance counter runs from the boot and is one for every process.
  LARGE_INTEGER count{}, frequency{};
  ::QueryPerformanceCounter(&count);
  ::QueryPerformanceFrequency(&frequency);
  const long long seconds = count.QuadPart / frequency.QuadPart;
  const long long rest = count.QuadPart % frequency.QuadPart;
  return TimePoint(std::chrono::seconds(seconds) +
                   std::chrono::nanoseconds(rest * 1000000000LL / frequency.QuadPart));
}

void RackLock::Open() { handle_ = reinterpret_cast<std::intptr_t>(OpenLockFile(file_).release()); }

void RackLock::Close() noexcept {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

// LockFileEx has no wait with a limit: tried again and again until the bound. Windows keeps no
// turns here: a waiter that has just let the lock go may take it first.
RackLock::Held RackLock::Wait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  if (handle_ == -1) Open();
  const bool had = TryUntil(deadline, [&] {
    if (Lock(reinterpret_cast<HANDLE>(handle_), LOCKFILE_FAIL_IMMEDIATELY)) return true;
    const DWORD error = ::GetLastError();
    if (!IsLockTaken(error)) throw RackError(Describe(file_, "cannot lock", error));
    return false;
  });
  if (!had) throw RackHeld(file_, bound);
  return Held(*this);
}

void RackLock::Unlock() noexcept {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  ::UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &at);
}

// Tried again and again as the rack's lock is, without turns.
FileLock PortQueue::Take(const std::filesystem::path& portFile, std::chrono::milliseconds bound) {
  std::optional<FileLock> port;
  if (!TryUntil(std::chrono::steady_clock::now() + bound,
                [&] { return (port = FileLock::Try(portFile)).has_value(); })) {
    throw PortNotHad(portFile, bound);
  }
  return std::move(*port);
}

void PortQueue::Close() noexcept {}
PortQueue::~PortQueue() = default;

std::optional<FileLock> FileLock::Try(const std::filesystem::path& file) {
  OwnedHandle handle = OpenLockFile(file);
  if (Lock(handle.get(), LOCKFILE_FAIL_IMMEDIATELY)) {
    return FileLock(reinterpret_cast<std::intptr_t>(handle.release()));
  }
  const DWORD error = ::GetLastError();
  if (IsLockTaken(error)) return std::nullopt;
  throw RackError(Describe(file, "cannot lock", error));
}

// Held without FILE_SHARE_DELETE, the file cannot be deleted or replaced under its lock.
bool FileLock::IsAt(const std::filesystem::path&) const { return handle_ != -1; }

std::string FileLock::Identity() const { return ""; }

void FileLock::Sign() const {
  const std::string signature = Signature(std::to_string(::GetCurrentProcessId()), ProgramName());
  // Best effort: who holds the port is shown, nothing depends on it.
  OVERLAPPED at{};
  DWORD n = 0;
  ::WriteFile(reinterpret_cast<HANDLE>(handle_), signature.data(),
              static_cast<DWORD>(signature.size()), &n, &at);
}

std::string LockSigner(const std::filesystem::path& file) {
  OwnedHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return "";
  char text[kSignatureSize];
  DWORD n = 0;
  if (!::ReadFile(handle.get(), text, sizeof text, &n, nullptr) || n == 0) return "";
  return SignerIn(std::string_view(text, n));
}

void FileLock::Release() noexcept {
  if (handle_ == -1) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  ::UnlockFileEx(handle, 0, 1, 0, &at);
  ::CloseHandle(handle);
  handle_ = -1;
}

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file) {
  OwnedHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw RackError(Describe(file, "cannot open", error));
  }
  LARGE_INTEGER size{};
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(handle.get(), &size)) {
    throw RackError(file.string() + ": is not a regular file");
  }
  auto tooLarge = [&] {
    return RackError(file.string() + ": larger than any rack's (at most " +
                     std::to_string(kMaxFileSize / 1024) + " KiB)");
  };
  if (static_cast<std::uintmax_t>(size.QuadPart) > kMaxFileSize) throw tooLarge();
  // The file may have grown since: read no further than the limit.
  std::string content;
  content.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[8192];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle.get(), buffer, sizeof buffer, &n, nullptr)) {
      throw RackError(Describe(file, "cannot read", ::GetLastError()));
    }
    if (n == 0) return content;
    content.append(buffer, n);
    if (content.size() > kMaxFileSize) throw tooLarge();
  }
}

void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content) {
  constexpr auto kChanges = RackError::Stops::Changes;
  // A temp file left by a process that died here is stale: whoever holds the rack's lock owns it.
  if (!::DeleteFileW(temp.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw RackError(Describe(temp, "cannot remove", ::GetLastError()), kChanges);
  }
  {
    OwnedHandle handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) {
      throw RackError(Describe(temp, "cannot create", ::GetLastError()), kChanges);
    }
    while (!content.empty()) {
      DWORD n = 0;
      if (!::WriteFile(handle.get(), content.data(), static_cast<DWORD>(content.size()), &n,
                       nullptr)) {
        throw RackError(Describe(temp, "cannot write", ::GetLastError()), kChanges);
      }
      content.remove_prefix(n);
    }
  }
  // As on Linux, no flush to the disk: the rack outlives any process killed at any instant.
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw RackError(Describe(target, "cannot replace", ::GetLastError()), kChanges);
  }
}

}  // namespace zubsim
