// The four services through which code outside the framework reaches a dialog: read a control's
// text (cut to a buffer's room, or whole), replace it, show a message box.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

class CWnd;

// What a fixed buffer of room characters holds of text: at most room - 1 characters, the last
// place being the terminator's.
inline std::u16string_view FitRoom(std::u16string_view text, std::size_t room) {
  return text.substr(0, room > 0 ? room - 1 : 0);
}

class DialogServices {
 public:
  virtual ~DialogServices() = default;

  // At most room - 1 characters, as a fixed buffer of room characters holds.
  virtual std::u16string ItemText(unsigned id, std::size_t room) const = 0;
  virtual std::u16string WholeItemText(unsigned id) const = 0;
  virtual void SetItemText(unsigned id, std::u16string_view text) = 0;
  // Shows the box and returns IDOK at once, before the operator closes it: no button choice is
  // reported. A box with an owner blocks the owner's form until closed (another dialog's, when
  // the owner is one, else this one's) and goes with that form; a null owner gives a box that
  // blocks nothing and goes with this dialog.
  virtual int ShowMessageBox(const CWnd* owner, std::u16string_view text,
                             std::u16string_view caption, unsigned type) = 0;
};

}  // namespace fw
