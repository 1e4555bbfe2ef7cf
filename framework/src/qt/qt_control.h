// A control of the Qt backend: one widget of the form's window.
#pragma once

#include <QWidget>

#include "native.h"

namespace fw::detail {

class QtControl final : public Control {
 public:
  QtControl(const ControlTemplate& entry, QWidget* widget) : Control(entry), widget_(widget) {}

  QWidget* widget() const { return widget_; }

  std::u16string text() const override;
  void setText(std::u16string_view text) override;
  int addString(std::u16string_view item) override;

 private:
  QWidget* widget_;
};

}  // namespace fw::detail
