/*
 * Reads and writes a control's text and adds list items through the system's window calls,
 * converting between UTF-16 strings and wide ones.
 */
#include "windows_api.h"
// windows_api.h first
#include <vector>

#include "win32_control.h"

namespace fw::detail {

std::u16string Win32Control::text() const {
  const int length = GetWindowTextLengthW(window_);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int copied = GetWindowTextW(window_, buffer.data(), length + 1);
  return FromWide(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

void Win32Control::setText(std::u16string_view text) {
  // A view need not end in a zero, and the system reads up to one, hence the copy.
  const std::u16string terminated(text);
  SetWindowTextW(window_, Wide(terminated));
}

int Win32Control::addString(std::u16string_view item) {
  const std::u16string terminated(item);
  const LRESULT index =
      SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(terminated)));
  return index < 0 ? -1 : static_cast<int>(index);
}

}  // namespace fw::detail
