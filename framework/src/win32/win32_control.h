// A control of the Win32 backend: one child window of the form.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include "native.h"

namespace fw::detail {

class Win32Control final : public Control {
 public:
  Win32Control(const ControlTemplate& entry, HWND window) : Control(entry), window_(window) {}

  std::u16string text() const override;
  void setText(std::u16string_view text) override;
  int addString(std::u16string_view item) override;

  HWND handle() const { return window_; }

 private:
  HWND window_;
};

}  // namespace fw::detail
