// Windows and control wrappers. A wrapper is attached to an existing control
// of a dialog by the data-exchange hook and reaches the control through it.
#pragma once

#include <string>

#include "framework/cmdtarget.h"

namespace fw {

namespace detail {
class Control;
}

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override = default;

  bool IsAttached() const { return control_ != nullptr; }
  void Attach(detail::Control* control) { control_ = control; }
  std::u16string GetWindowText() const;

 protected:
  detail::Control* control() const { return control_; }

 private:
  detail::Control* control_ = nullptr;
};

class CEdit : public CWnd {};

class CComboBox : public CWnd {
 public:
  int GetCount() const;
  int GetCurSel() const;  // -1 when no item is selected
  std::u16string GetLBText(int index) const;
};

}  // namespace fw
