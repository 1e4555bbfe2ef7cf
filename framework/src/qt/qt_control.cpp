#include "qt_control.h"

#include "framework/styles.h"
#include "qt_text.h"

namespace fw::detail {

// Labels, fields and buttons all carry their text as the property "text"; a combo box shows its
// edit field's, and setting it selects no list item.
std::u16string QtControl::text() const {
  if (box_ != nullptr) return ToU16(box_->currentText());
  return ToU16(widget_->property("text").toString());
}

void QtControl::setText(std::u16string_view text) {
  if (box_ != nullptr) {
    box_->setEditText(ToQString(text));
  } else {
    widget_->setProperty("text", ToQString(text));
  }
}

int QtControl::addString(std::u16string_view text) {
  QComboBox* combo = box_;
  if (combo == nullptr) return -1;
  const QString item = ToQString(text);
  int index = combo->count();
  if (entry().style & CBS_SORT) {
    index = 0;
    while (index < combo->count() &&
           QString::compare(combo->itemText(index), item, Qt::CaseInsensitive) <= 0) {
      ++index;
    }
  }
  // Adding to a list must neither select an item nor change the edit text.
  const QString editText = combo->currentText();
  const int selected = combo->currentIndex();
  combo->insertItem(index, item);
  combo->setCurrentIndex(selected < index ? selected : selected + 1);
  combo->setEditText(editText);
  return index;
}

}  // namespace fw::detail
