// A control of the Qt backend: one widget of the form's window.
#pragma once

#include <QComboBox>
#include <QWidget>

#include "native.h"

namespace fw::detail {

class QtControl final : public Control {
 public:
  QtControl(const ControlTemplate& entry, QWidget* widget) : Control(entry), widget_(widget) {}
  // A drop-down box, which keeps its text in its edit field.
  QtControl(const ControlTemplate& entry, QComboBox* box)
      : Control(entry), widget_(box), box_(box) {}

  QWidget* widget() const { return widget_; }
  QComboBox* box() const { return box_; }

  std::u16string text() const override;
  void setText(std::u16string_view text) override;
  int addString(std::u16string_view item) override;

 private:
  QWidget* widget_;
  QComboBox* box_ = nullptr;
};

}  // namespace fw::detail
