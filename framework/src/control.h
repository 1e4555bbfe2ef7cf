// One control of a dialog window, as the wrappers and the text services see it.
#pragma once

#include <QString>
#include <QWidget>

#include "framework/resource.h"
#include "framework/styles.h"

namespace fw::detail {

class Control {
 public:
  Control(const ControlTemplate& entry, QWidget* widget) : entry_(entry), widget_(widget) {}

  const ControlTemplate& entry() const { return entry_; }
  unsigned id() const { return entry_.id; }
  ControlClass kind() const { return entry_.kind; }
  QWidget* widget() const { return widget_; }

  QString text() const;
  void setText(const QString& text);
  // Adds a list item, in sorted place for a sorted combo box; returns its index.
  int addString(const QString& item);

 private:
  ControlTemplate entry_;
  QWidget* widget_;
};

}  // namespace fw::detail
