// The combo box of the Qt backend: Qt's, with two mends for a form that addresses hardware.
#pragma once

#include <QComboBox>

namespace fw::detail {

class ComboBox final : public QComboBox {
  // A class name of its own, by which the accessibility factory tells it from Qt's combo boxes.
  Q_OBJECT

 public:
  explicit ComboBox(QWidget* parent);

 protected:
  // As WheelTurnsList (form_rules.h) says; otherwise the wheel goes nowhere.
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace fw::detail
