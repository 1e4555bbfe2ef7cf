// Finds the main form among the application's windows, for the tests that drive it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

// The visible window with the program's title that is not one of its message boxes.
inline QWidget* FormWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == "mz4_ao_poweron_safe" &&
        qobject_cast<QMessageBox*>(widget) == nullptr) {
      return widget;
    }
  }
  return nullptr;
}
