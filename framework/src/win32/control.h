// One control of a dialog window, as the wrappers and the text services see it.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <string>
#include <string_view>

#include "framework/resource.h"

namespace fw::detail {

class Control {
 public:
  Control(const ControlTemplate& entry, HWND window) : entry_(entry), window_(window) {}

  unsigned id() const { return entry_.id; }
  ControlClass kind() const { return entry_.kind; }
  HWND window() const { return window_; }

  std::u16string text() const;
  // In a drop-down box the text goes into the edit field; no item gets selected.
  void setText(std::u16string_view text);
  // Adds a list item, in sorted place for a sorted box; -1 if the box refuses it.
  int addString(std::u16string_view item);

 private:
  ControlTemplate entry_;
  HWND window_;
};

}  // namespace fw::detail
