// mz4ao and zubsim alone on a console of their own: they wait for a key before the window
// closes only where someone can press one, that is in a console window on the screen whose
// keyboard is their standard input. Hidden, or with input from a file, they end at once.
#include <windows.h>
// windows.h first
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr DWORD kBoundMs = 60000;

std::filesystem::path Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / name;
}

// The program started as Explorer starts one: on a new console, its window shown or hidden.
// With `input`, its standard streams are that handle instead of the console.
PROCESS_INFORMATION StartOnNewConsole(const std::filesystem::path& program,
                                      const std::wstring& arguments, WORD show,
                                      HANDLE input = nullptr) {
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = show;
  if (input != nullptr) {
    start.dwFlags |= STARTF_USESTDHANDLES;
    start.hStdInput = start.hStdOutput = start.hStdError = input;
  }
  std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, input != nullptr,
                      CREATE_NEW_CONSOLE, nullptr, nullptr, &start, &process)) {
    ADD_FAILURE() << "cannot start " << program.string() << ": " << GetLastError();
  }
  return process;
}

// Waits for the end within the bound; the exit status, or a failure and the process ended.
DWORD EndOf(PROCESS_INFORMATION& process) {
  DWORD status = 99;
  if (WaitForSingleObject(process.hProcess, kBoundMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "still waiting after " << kBoundMs << " ms";
    TerminateProcess(process.hProcess, 98);
    WaitForSingleObject(process.hProcess, kBoundMs);
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

struct Start {
  const wchar_t* program;
  const wchar_t* arguments;
  const char* name;
};

class HiddenConsole : public testing::TestWithParam<Start> {};

TEST_P(HiddenConsole, EndsWithoutAKey) {
  const std::filesystem::path program = Beside(GetParam().program);
  ASSERT_TRUE(std::filesystem::exists(program)) << program.string();
  PROCESS_INFORMATION process = StartOnNewConsole(program, GetParam().arguments, SW_HIDE);
  ASSERT_NE(process.hProcess, nullptr);
  EXPECT_EQ(EndOf(process), 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, HiddenConsole,
                         testing::Values(Start{L"mz4ao.exe", L"--help", "mz4ao"},
                                         Start{L"zubsim.exe", L"--help", "zubsim"}),
                         [](const testing::TestParamInfo<Start>& start) {
                           return std::string(start.param.name);
                         });

TEST(ShownConsole, InputFromAFileEndsWithoutAKey) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nothing =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nothing, INVALID_HANDLE_VALUE) << GetLastError();
  PROCESS_INFORMATION process =
      StartOnNewConsole(Beside(L"mz4ao.exe"), L"--help", SW_SHOWNORMAL, nothing);
  CloseHandle(nothing);
  ASSERT_NE(process.hProcess, nullptr);
  EXPECT_EQ(EndOf(process), 0u);
}

// What the console's screen shows, row after row.
std::wstring ScreenOf(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return {};
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  std::wstring shown(cells, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, shown.data(), cells, COORD{0, 0}, &read);
  shown.resize(read);
  return shown;
}

// The console is the test's own, shown; the program is started on it and the test then leaves
// it, so that the program has it to itself as it ends, with the test's handles on its screen
// and keyboard still open.
TEST(ShownConsole, WaitsForAKeyOnceItHasSaidSo) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  ShowWindow(GetConsoleWindow(), SW_SHOWNORMAL);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE keyboard =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
  ASSERT_NE(keyboard, INVALID_HANDLE_VALUE) << GetLastError();

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = keyboard;
  start.hStdOutput = start.hStdError = screen;
  std::wstring command = L"\"" + Beside(L"mz4ao.exe").wstring() + L"\" --help";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                             nullptr, nullptr, &start, &process))
      << GetLastError();
  FreeConsole();
  ResumeThread(process.hThread);

  const std::wstring prompt = L"Press a key to close this window.";
  bool said = false;
  for (DWORD waited = 0; !said && waited < kBoundMs; waited += 50) {
    said = ScreenOf(screen).find(prompt) != std::wstring::npos;
    if (!said && WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  EXPECT_TRUE(said) << "no prompt on its console";
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "it ended without waiting for the key it asked for";

  INPUT_RECORD key[2] = {};
  for (INPUT_RECORD& event : key) {
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.wVirtualKeyCode = 'Q';
    event.Event.KeyEvent.uChar.UnicodeChar = L'q';
  }
  key[0].Event.KeyEvent.bKeyDown = TRUE;
  DWORD written = 0;
  EXPECT_TRUE(WriteConsoleInputW(keyboard, key, 2, &written)) << GetLastError();
  EXPECT_EQ(EndOf(process), 0u);
  CloseHandle(keyboard);
  CloseHandle(screen);
}

}  // namespace
