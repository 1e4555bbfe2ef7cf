// mz4ao's text out on Windows: to a console in wide characters, so that the console shows
// every character whatever its code page; to a file as the UTF-8 bytes.
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "console_text.h"

namespace {

constexpr char kText[] =
    "3,5\xc2\xb0"
    "C \xe2\x86\x92 \xc3\xbc\n";  // 3,5°C → ü
constexpr wchar_t kShown[] = L"3,5\u00b0C \u2192 \u00fc";

TEST(ConsoleTextTest, AConsoleShowsEveryCharacterWhateverItsCodePage) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  // A code page in which the UTF-8 bytes are other characters.
  ASSERT_TRUE(SetConsoleOutputCP(437) || GetConsoleOutputCP() != CP_UTF8);
  // A screen buffer of the test's own, as a stream, and read back from the buffer.
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(screen), _O_WRONLY);
  std::FILE* console = _fdopen(descriptor, "wb");
  ASSERT_NE(console, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &before)) << GetLastError();

  ASSERT_TRUE(companion::WriteText(console, kText));
  wchar_t shown[64] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, shown, static_cast<DWORD>(std::wcslen(kShown)),
                                          before.dwCursorPosition, &read));
  EXPECT_EQ(std::wstring(shown, read), kShown);
  std::fclose(console);  // and the buffer with it
  FreeConsole();
}

TEST(ConsoleTextTest, AFileGetsTheUtf8Bytes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(companion::WriteText(file, kText));
  std::rewind(file);
  char bytes[64] = {};
  const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  EXPECT_EQ(std::string(bytes, count), kText);
}

}  // namespace
