// mz4ao's and zubsim's text out on Windows: to a console in wide characters, so that the
// console shows every character whatever its code page; to a file as the UTF-8 bytes, its lines
// ended in CR LF.
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console_text.h"

namespace {

constexpr char kText[] =
    "3,5\xc2\xb0"
    "C \xe2\x86\x92 \xc3\xbc\n";  // 3,5°C → ü
constexpr wchar_t kShown[] = L"3,5\u00b0C \u2192 \u00fc";

// A console of the test's own on code page 437, in which the UTF-8 bytes are other characters,
// with a screen buffer that programs started from here may write to.
class Cp437Console : public testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleOutputCP(437) || GetConsoleOutputCP() != CP_UTF8);
    screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &before)) << GetLastError();
  }
  void TearDown() override {
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    FreeConsole();
  }
  // What the buffer shows from where the cursor stood, `count` characters.
  std::wstring Shown(std::size_t count) const {
    std::wstring shown(count, L'\0');
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(count),
                                     before.dwCursorPosition, &read))
      return L"(unreadable)";
    shown.resize(read);
    return shown;
  }
  HANDLE screen = INVALID_HANDLE_VALUE;
  CONSOLE_SCREEN_BUFFER_INFO before{};
};

TEST_F(Cp437Console, AConsoleShowsEveryCharacterWhateverItsCodePage) {
  HANDLE own = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), screen, GetCurrentProcess(), &own, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  std::FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(own), _O_WRONLY), "wb");
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(companion::WriteText(console, kText));
  std::fclose(console);  // and its handle with it
  EXPECT_EQ(Shown(std::wcslen(kShown)), kShown);
}

std::filesystem::path Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / name;
}

// A folder of the test's own whose name holds characters that code page 437 lacks, with the
// rack's path in it as ZUBSIM_RACK, both gone at the end.
class RackInOddFolder {
 public:
  explicit RackInOddFolder(const std::wstring& name) {
    wchar_t temporary[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temporary);
    folder_ = std::filesystem::path(temporary) / (name + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  ~RackInOddFolder() {
    SetEnvironmentVariableW(L"ZUBSIM_RACK", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  RackInOddFolder(const RackInOddFolder&) = delete;
  RackInOddFolder& operator=(const RackInOddFolder&) = delete;
  // The rack at `inner` below the folder.
  std::wstring Rack(const std::wstring& inner) const {
    const std::wstring rack = (folder_ / inner).wstring();
    SetEnvironmentVariableW(L"ZUBSIM_RACK", rack.c_str());
    return rack;
  }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Runs the program beside this test with its standard output and error on `output` (inherited
// through a copy); its exit status. On the test's console, or on none with CREATE_NO_WINDOW
// (one of its own would be shown and wait for a key).
DWORD RunBeside(const wchar_t* program, const std::wstring& arguments, HANDLE output,
                DWORD flags = 0) {
  const std::filesystem::path file = Beside(program);
  if (!std::filesystem::exists(file)) {
    ADD_FAILURE() << "no " << file.string();
    return 99;
  }
  HANDLE inherited = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &inherited, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    ADD_FAILURE() << "cannot copy the handle: " << GetLastError();
    return 99;
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = start.hStdError = inherited;
  std::wstring command = L"\"" + file.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  DWORD status = 99;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                     &start, &process)) {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << file.string() << ": " << GetLastError();
  }
  CloseHandle(inherited);
  return status;
}

// zubsim, beside this test, shows its rack's path on the console as it is, though the path
// holds characters that code page 437 lacks and the user's name may be any.
TEST_F(Cp437Console, ZubsimShowsItsRackPathWhateverTheCodePage) {
  const RackInOddFolder folder(L"zubsim \u00e9 \u0132 ");
  const std::wstring rack = folder.Rack(L"rack.toml");
  EXPECT_EQ(RunBeside(L"zubsim.exe", L"show", screen), 0u);
  const std::wstring first = L"Rack:   " + rack;
  EXPECT_EQ(Shown(first.size()), first);
}

// The simulated library's own line on a rack it cannot use, beside mz4ao's: the path in it as
// it is on the console, and CR LF as mz4ao's lines end in a file.
constexpr wchar_t kUser[] = L"J\u00fcrgen M\u00fcller \u0132 ";

// A rack the library cannot use: its folder's name is taken by a file. The rack's path.
std::wstring RackBehindAFile(const RackInOddFolder& folder) {
  const std::filesystem::path blocker = folder.Folder() / L"not a folder";
  std::FILE* made = _wfopen(blocker.c_str(), L"wb");
  EXPECT_NE(made, nullptr);
  if (made != nullptr) std::fclose(made);
  return folder.Rack(L"not a folder\\rack.toml");
}

TEST_F(Cp437Console, TheLibrarysLineShowsItsPathWhateverTheCodePage) {
  const RackInOddFolder folder(kUser);
  const std::wstring rack = RackBehindAFile(folder);
  EXPECT_EQ(RunBeside(L"mz4ao.exe", L"read-ao", screen), 1u);
  const std::wstring first = L"libzubsdk: " + rack;
  EXPECT_EQ(Shown(first.size()), first);
}

TEST(ConsoleTextTest, TheLibrarysLineInAFileEndsAsMz4aosDo) {
  const RackInOddFolder folder(kUser);
  RackBehindAFile(folder);
  const std::filesystem::path log = folder.Folder() / L"stderr.txt";
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  const HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(RunBeside(L"mz4ao.exe", L"read-ao", file, CREATE_NO_WINDOW), 1u);
  CloseHandle(file);
  std::FILE* written = _wfopen(log.c_str(), L"rb");
  ASSERT_NE(written, nullptr);
  std::string bytes;
  char buffer[512];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, written)) > 0;)
    bytes.append(buffer, count);
  std::fclose(written);
  // "J\u00fcrgen" as UTF-8, on two lines, the library's and mz4ao's, each ending in CR LF.
  EXPECT_NE(bytes.find("libzubsdk: "), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("J\xc3\xbcrgen M\xc3\xbcller"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("mz4ao: "), std::string::npos) << bytes;
  std::size_t lines = 0;
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    ++lines;
    EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r' && (at < 2 || bytes[at - 2] != '\r'))
        << "line " << lines << " does not end in one CR LF: " << bytes;
  }
  EXPECT_EQ(lines, 2u) << bytes;
}

TEST(ConsoleTextTest, AFileGetsTheUtf8Bytes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(companion::WriteText(file, kText));
  // As the standard streams are: a CR LF stays one, and the notice's LF CR LF CR between its
  // sentences stays as it is.
  companion::EndLinesAsTheSystemDoes(file);
  ASSERT_TRUE(companion::WriteText(file, "a\r\nb\n\r\n\rc\n\nd"));
  std::rewind(file);
  char bytes[128] = {};
  const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  EXPECT_EQ(std::string(bytes, count), std::string(kText) + "a\r\nb\n\r\n\rc\r\n\r\nd");
}

}  // namespace
