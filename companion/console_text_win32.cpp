#include <windows.h>
// windows.h first
#include <io.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "console_text.h"

namespace companion {

namespace {

// The console behind the stream, if it is one.
HANDLE ConsoleOf(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Windows text ends its lines in CR LF. A line feed beside a carriage return already is left
// as it is: a CR LF, and the notice's own LF CR LF CR between its sentences.
std::string WithWindowsLineEnds(std::string_view text) {
  std::string ended;
  ended.reserve(text.size() + text.size() / 32);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool besideCr =
        (at > 0 && text[at - 1] == '\r') || (at + 1 < text.size() && text[at + 1] == '\r');
    if (text[at] == '\n' && !besideCr) ended += '\r';
    ended += text[at];
  }
  return ended;
}

// The streams whose lines end in CR LF: the standard ones, set as the program starts, before
// any other thread.
std::FILE* crLfStreams[2] = {};

bool EndsLinesInCrLf(std::FILE* stream) {
  return std::find(std::begin(crLfStreams), std::end(crLfStreams), stream) != std::end(crLfStreams);
}

}  // namespace

void EndLinesAsTheSystemDoes(std::FILE* stream) {
  if (EndsLinesInCrLf(stream)) return;
  for (std::FILE*& slot : crLfStreams) {
    if (slot == nullptr) {
      slot = stream;
      return;
    }
  }
}

bool WriteText(std::FILE* stream, std::string_view text) {
  const std::string utf8 = EndsLinesInCrLf(stream) ? WithWindowsLineEnds(text) : std::string(text);
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr || utf8.empty())
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
  // What the stream holds goes first, so that the two ways out keep their order.
  std::fflush(stream);
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  // A console takes at most some thousands of characters a call.
  constexpr DWORD kChunk = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(kChunk, wide.size() - at));
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + at, count, &written, nullptr) || written == 0)
      return false;
    at += written;
  }
  return true;
}

}  // namespace companion
