/*
 * Maps the form's controls onto Qt widgets, choosing the widget class by the entry's kind. The
 * casts are unchecked, so widget_ must be of the class that its kind names here.
 */
#include "control.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace fw::detail {

QString Control::text() const {
  switch (entry_.kind) {
    case ControlClass::kStatic:
      return static_cast<QLabel*>(widget_)->text();
    case ControlClass::kEdit:
      return static_cast<QLineEdit*>(widget_)->text();
    case ControlClass::kButton:
      return static_cast<QPushButton*>(widget_)->text();
    case ControlClass::kComboBox:
      return static_cast<QComboBox*>(widget_)->currentText();
  }
  return {};
}

void Control::setText(const QString& text) {
  switch (entry_.kind) {
    case ControlClass::kStatic:
      static_cast<QLabel*>(widget_)->setText(text);
      break;
    case ControlClass::kEdit:
      static_cast<QLineEdit*>(widget_)->setText(text);
      break;
    case ControlClass::kButton:
      static_cast<QPushButton*>(widget_)->setText(text);
      break;
    case ControlClass::kComboBox:
      // The text goes into the edit field; no list item gets selected.
      static_cast<QComboBox*>(widget_)->setEditText(text);
      break;
  }
}

int Control::addString(const QString& item) {
  // For drop-down boxes only; the kind is not tested here, so the caller must do it.
  auto* combo = static_cast<QComboBox*>(widget_);
  int index = combo->count();
  if (entry_.style & CBS_SORT) {
    index = 0;
    // Passing equal items too puts a new one after its equals, ignoring case: "b" added to "A",
    // "B", "C" gets index 2.
    while (index < combo->count() &&
           QString::compare(combo->itemText(index), item, Qt::CaseInsensitive) <= 0) {
      ++index;
    }
  }
  // Adding to a list must neither select an item nor change the edit text.
  const QString editText = combo->currentText();
  const int selected = combo->currentIndex();
  combo->insertItem(index, item);
  // An item inserted at or before the selected one pushes it down: with 2 selected, inserting at 1
  // makes it 3. No selection is -1, below every index, and stays -1.
  combo->setCurrentIndex(selected < index ? selected : selected + 1);
  // Comes last because changing the current index also rewrites the edit field.
  combo->setEditText(editText);
  return index;
}

}  // namespace fw::detail
