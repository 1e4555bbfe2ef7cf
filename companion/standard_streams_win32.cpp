// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console_text.h"
#include "standard_streams.h"

namespace companion {

void WriteStandardStreamsAsBytes() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  EndLinesAsTheSystemDoes(stdout);
  EndLinesAsTheSystemDoes(stderr);
}

// argv is in the ANSI code page, which cannot hold every typed character: take the
// command line in UTF-16 instead.
std::vector<std::string> ArgumentsInUtf8(int argc, char* argv[]) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    arguments.push_back(text == "/?" ? "--help" : std::move(text));
  }
  ::LocalFree(wide);
  return arguments;
}

namespace {

// Someone can press a key only in a console window on the screen: not in one started hidden
// (a scheduled task, a script's hidden run), nor on a window station no user sees (a service,
// a task run without a logged-on user). Wine's console in the Unix terminal has no window.
bool ConsoleWindowIsSeen() {
  const HWND window = ::GetConsoleWindow();
  if (window == nullptr || !::IsWindowVisible(window)) return false;
  USEROBJECTFLAGS station{};
  DWORD size = 0;
  return ::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &station,
                                     sizeof station, &size) &&
         (station.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

void HoldOwnConsoleOpen() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1 || !ConsoleWindowIsSeen()) return;
  // Input redirected from a file or pipe reads no key from the window.
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return;
  std::fflush(stdout);
  WriteText(stderr, "\nPress a key to close this window.\n");
  std::fflush(stderr);
  ::FlushConsoleInputBuffer(input);
  INPUT_RECORD event{};
  DWORD read = 0;
  while (::ReadConsoleInputW(input, &event, 1, &read) && read == 1) {
    if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) break;
  }
}

}  // namespace companion
