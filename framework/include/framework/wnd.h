// Windows and control wrappers. The data-exchange hook attaches a wrapper to
// an existing control of its dialog, once.
#pragma once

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

 private:
  detail::Control* control_ = nullptr;
};

class CEdit : public CWnd {};

class CComboBox : public CWnd {};

}  // namespace fw
