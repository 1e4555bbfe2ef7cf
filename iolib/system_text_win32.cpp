/*
 * Turns wide strings and Windows error codes into UTF-8; SystemMessage fetches its text wide and
 * converts it through Utf8.
 */
#include <windows.h>
// windows.h first
#include "system_text_win32.h"

namespace iolib {

std::string Utf8(std::wstring_view text) {
  // The length is passed, so the view needs no terminator and size counts none; empty text gives
  // 0.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  // The system allocated this buffer; after a failed lookup it is still null, which LocalFree
  // accepts.
  LocalFree(text);
  // "Access is denied." followed by CR LF loses three characters here.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : Utf8(message);
}

}  // namespace iolib
