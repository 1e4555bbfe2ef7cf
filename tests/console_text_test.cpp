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

// zubsim, beside this test, shows its rack's path on the console as it is, though the path
// holds characters that code page 437 lacks and the user's name may be any.
TEST_F(Cp437Console, ZubsimShowsItsRackPathWhateverTheCodePage) {
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::filesystem::path zubsim = std::filesystem::path(self).parent_path() / L"zubsim.exe";
  ASSERT_TRUE(std::filesystem::exists(zubsim)) << zubsim.string();
  wchar_t temporary[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
  const std::filesystem::path folder =
      std::filesystem::path(temporary) /
      (L"zubsim \u00e9 \u0132 " + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::wstring rack = (folder / L"rack.toml").wstring();
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZUBSIM_RACK", rack.c_str()));

  HANDLE inherited = INVALID_HANDLE_VALUE;  // the screen, for zubsim's standard streams
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), screen, GetCurrentProcess(), &inherited, 0, TRUE,
                              DUPLICATE_SAME_ACCESS));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = start.hStdError = inherited;
  std::wstring command = L"\"" + zubsim.wstring() + L"\" show";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &start, &process))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(inherited);
  SetEnvironmentVariableW(L"ZUBSIM_RACK", nullptr);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(status, 0u);
  const std::wstring first = L"Rack:   " + rack;
  EXPECT_EQ(Shown(first.size()), first);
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
