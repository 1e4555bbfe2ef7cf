#include "combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QWheelEvent>

#include "form_rules.h"

namespace fw::detail {

namespace {

// Qt's own interface for a combo box reports its current text as its name on Linux, so a screen
// reader could not tell which field it is in. This one reports the accessible name as the name
// and the text as the value; the rest follows Qt's.
class AccessibleComboBox final : public QAccessibleWidget {
 public:
  explicit AccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }

  // The list, then the edit field, which takes the keyboard.
  int childCount() const override { return editField() != nullptr ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
    if (index == 1 && editField() != nullptr)
      return QAccessible::queryAccessibleInterface(editField());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == combo()->view()) return 0;
    if (editField() != nullptr && child->object() == editField()) return 1;
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    return editField() != nullptr ? child(1) : nullptr;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view()->isVisible();
    s.editable = combo()->isEditable();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return;
    if (combo()->view()->isVisible()) {
      combo()->hidePopup();
    } else {
      combo()->showPopup();
    }
  }

 private:
  QComboBox* combo() const { return qobject_cast<QComboBox*>(widget()); }
  QLineEdit* editField() const { return combo()->lineEdit(); }
};

QAccessibleInterface* AccessibleComboBoxFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(ComboBox::staticMetaObject.className())) return nullptr;
  auto* box = qobject_cast<ComboBox*>(object);
  return box != nullptr ? new AccessibleComboBox(box) : nullptr;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccessibleComboBoxFactory);
    return true;
  }();
  (void)factoryInstalled;
}

void ComboBox::wheelEvent(QWheelEvent* event) {
  const bool keyboardInBox = hasFocus() || (lineEdit() != nullptr && lineEdit()->hasFocus());
  if (WheelTurnsList(keyboardInBox, view()->isVisible())) {
    QComboBox::wheelEvent(event);
  } else {
    event->accept();  // and so taken by no other widget
  }
}

}  // namespace fw::detail
