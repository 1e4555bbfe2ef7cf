// The form through the Qt backend, headless: the shared behaviour suite's driver, and what belongs
// to Qt alone (the icon's images, the font, plain-text boxes, the combo box's insert policy).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "form_driver.h"
#include "form_window.h"
#include "framework/winapp.h"
#include "module_tool_dlg.h"
#include "resource.h"

namespace {

fw::CWinApp testApp;

QString ToQ(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQ(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

PixelRect FromQ(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

template <class W = QWidget>
W* Control(unsigned id) {
  return FormWindow()->findChild<W*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QList<QMessageBox*> Boxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget)) boxes << box;
  }
  return boxes;
}

QMessageBox* OpenBox() {
  for (QMessageBox* box : Boxes()) {
    if (box->isVisible()) return box;
  }
  return nullptr;
}

class QtFormDriver final : public FormDriver {
 public:
  int Run(fw::CDialog& dialog, const std::vector<Step>& steps) override {
    std::size_t next = 0;
    // Owned here, so that no step outlives the run.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (next == 0) {
        QWidget* form = FormWindow();
        EXPECT_NE(form, nullptr);
        if (form == nullptr) return;
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
      }
      if (next < steps.size()) {
        steps[next++]();
        if (next < steps.size() || FormOpen()) timer.start();
      } else if (FormOpen()) {
        ADD_FAILURE() << "the form is still open";
        dialog.EndDialog(99);
      }
    });
    timer.start();
    const int result = dialog.DoModal();
    EXPECT_EQ(next, steps.size()) << "the form ended before its steps";
    return result;
  }

  bool FormOpen() override { return FormWindow() != nullptr; }

  std::u16string Text(unsigned id) override {
    if (auto* combo = Control<QComboBox>(id)) return FromQ(combo->currentText());
    return FromQ(Control(id)->property("text").toString());
  }
  void SetText(unsigned id, std::u16string_view text) override {
    if (auto* combo = Control<QComboBox>(id)) {
      combo->setEditText(ToQ(text));
    } else {
      Control(id)->setProperty("text", ToQ(text));
    }
  }
  void Click(unsigned id) override { Control<QPushButton>(id)->click(); }
  void Focus(unsigned id, bool byMouse) override {
    Control(id)->setFocus(byMouse ? Qt::MouseFocusReason : Qt::TabFocusReason);
  }
  unsigned FocusedControl() override {
    QWidget* focus = QApplication::focusWidget();
    // The slot box takes the focus through its edit field.
    if (focus != nullptr && focus->parentWidget() != FormWindow()) focus = focus->parentWidget();
    return focus != nullptr && focus->parentWidget() == FormWindow() ? focus->objectName().toUInt()
                                                                     : 0;
  }
  void Key(FormKey key) override {
    // After a box has closed the form may not be active again yet: to its own focus then.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = FormWindow()->focusWidget();
    QTest::keyClick(target, key == FormKey::kTab     ? Qt::Key_Tab
                            : key == FormKey::kEnter ? Qt::Key_Return
                                                     : Qt::Key_Escape);
  }
  void CloseForm() override { FormWindow()->close(); }
  std::vector<std::u16string> ListItems(unsigned id) override {
    std::vector<std::u16string> items;
    auto* combo = Control<QComboBox>(id);
    for (int i = 0; i < combo->count(); ++i) items.push_back(FromQ(combo->itemText(i)));
    return items;
  }
  int SelectedItem(unsigned id) override { return Control<QComboBox>(id)->currentIndex(); }
  bool IsDefaultButton(unsigned id) override {
    auto* button = Control<QPushButton>(id);
    return button->isDefault() || button->autoDefault();
  }

  PixelRect ClientRect() override { return {0, 0, FormWindow()->width(), FormWindow()->height()}; }
  PixelRect ControlRect(unsigned id) override {
    const QRect rect = Control(id)->geometry();
    return {rect.x(), rect.y(), rect.width(), rect.height()};
  }
  // The dialog unit as defined, from the form font's metrics: horizontally a quarter of the
  // average width of the 52 Latin letters (the average rounded to a whole pixel), vertically an
  // eighth of the font's height; each number of a rectangle rounded to the nearest pixel.
  PixelRect DialogUnitsToPixels(PixelRect units) override {
    const QFontMetrics metrics(FormWindow()->font());
    const double letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const double across = std::round(letters / 52.0) / 4.0;
    const double down = metrics.height() / 8.0;
    const auto pixels = [](int value, double unit) {
      return static_cast<int>(std::lround(value * unit));
    };
    return {pixels(units.left, across), pixels(units.top, down), pixels(units.width, across),
            pixels(units.height, down)};
  }

  PixelRect ScreenArea() override { return FromQ(FormWindow()->screen()->availableGeometry()); }
  PixelRect FormFrame() override { return FromQ(FormWindow()->frameGeometry()); }
  PixelRect ControlOnScreen(unsigned id) override {
    const QWidget* control = Control(id);
    return FromQ(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
  }
  // Placed before it is shown.
  PixelRect BoxFrame(const BoxView& box) override {
    return FromQ(static_cast<const QMessageBox*>(box.handle)->frameGeometry());
  }

  // No box runs a loop of its own, so a box is open, or not, as soon as its click returns.
  std::optional<BoxView> WaitBox() override {
    QMessageBox* box = OpenBox();
    if (box == nullptr) return std::nullopt;
    return View(box);
  }
  void CloseBox(const BoxView& box) override {
    static_cast<QMessageBox*>(const_cast<void*>(box.handle))->button(QMessageBox::Ok)->click();
  }
  std::size_t OpenBoxes(std::size_t expected) override { return OpenBoxViews(expected).size(); }
  std::vector<BoxView> OpenBoxViews(std::size_t) override {
    // A closed box deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<BoxView> open;
    for (QMessageBox* box : Boxes()) {
      EXPECT_TRUE(box->isVisible()) << "a closed box stays";
      open.push_back(View(box));
    }
    return open;
  }
  // As Qt decides: a modal window blocks the whole program, or the windows it stands for.
  bool FormTakesInput() override {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr) return true;
    if (modal->modality() == Qt::ApplicationModal) return false;
    for (const QWindow* parent = modal->transientParent(); parent != nullptr;
         parent = parent->transientParent()) {
      if (parent == FormWindow()->windowHandle()) return false;
    }
    return true;
  }
  std::u16string ExecutableStem() override { return u"form_test"; }
  // Far beyond the count at which nested box loops once ran out of stack.
  std::size_t ManyBoxes() override { return 1000; }

  // Sent to the box itself: Qt passes a synthetic wheel event from the edit field under the
  // pointer on to nothing.
  void Wheel(unsigned id, int notches) override {
    QWidget* target = Control(id);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  }
  std::u16string AccessibleName(unsigned id) override {
    return FromQ(Accessible(id)->text(QAccessible::Name));
  }
  std::u16string AccessibleValue(unsigned id) override {
    return FromQ(Accessible(id)->text(QAccessible::Value));
  }
  std::vector<std::u16string> AccessibleLabels(unsigned id) override {
    std::vector<std::u16string> labels;
    for (const auto& [other, relation] : Accessible(id)->relations(QAccessible::Label)) {
      if (auto* label = qobject_cast<QLabel*>(other->object()))
        labels.push_back(FromQ(label->text()));
    }
    return labels;
  }

 private:
  static BoxView View(QMessageBox* box) {
    const QWidget* parent = box->parentWidget();
    return BoxView{box,
                   FromQ(box->text()),
                   FromQ(box->windowTitle()),
                   parent == nullptr        ? BoxOwner::kNone
                   : parent == FormWindow() ? BoxOwner::kForm
                                            : BoxOwner::kOther,
                   box->icon() == QMessageBox::NoIcon     ? BoxIcon::kNone
                   : box->icon() == QMessageBox::Critical ? BoxIcon::kStop
                                                          : BoxIcon::kOther,
                   box->standardButtons() == QMessageBox::Ok};
  }

  static QAccessibleInterface* Accessible(unsigned id) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(id));
    EXPECT_NE(accessible, nullptr);
    return accessible;
  }
};

int RunForm(const std::vector<FormDriver::Step>& steps) {
  CModuleToolDlg dialog;
  return Driver().Run(dialog, steps);
}

// Every size of the icon, each with a clear background (24-bit images included).
TEST(QtFormTest, WindowIconHasEverySizeWithAClearBackgroundAndTheVersionIsSet) {
  RunForm({[] {
    const QIcon icon = FormWindow()->windowIcon();
    EXPECT_EQ(icon.availableSizes().size(), 3);
    for (int size : {16, 32, 48}) {
      EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
      EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().pixelColor(0, 0).alpha(), 0) << size;
    }
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.1");
    Driver().Key(FormKey::kEscape);
  }});
}

TEST(QtFormTest, FontIsAnEightPointSansSerif) {
  RunForm({[] {
    const QFontInfo font(FormWindow()->font());
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(QStringList({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                             "Arial", "Helvetica"})
                    .contains(font.family()))
        << font.family().toStdString();
    Driver().Key(FormKey::kEscape);
  }});
}

// A quoted field that looks like markup stays text.
TEST(QtFormTest, BoxesShowTheirTextAsPlainText) {
  RunForm({[] {
    Driver().SetText(IDC_AO_VALUE, u"<b>7</b>");
    Driver().Click(IDC_WRITE_AO);
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::Ok)->click();
    Driver().Key(FormKey::kEscape);
  }});
}

// Keys typed into the slot box, then Enter: Qt's combo box would add the text as an item.
TEST(QtFormTest, TypedSlotTextAndEnterAddNoListItem) {
  EXPECT_EQ(RunForm({[] {
              auto* slot = Control<QComboBox>(IDC_SLOT);
              slot->setFocus();
              slot->lineEdit()->selectAll();
              QTest::keyClicks(slot->lineEdit(), "12");
              EXPECT_EQ(slot->currentText(), "12");
              Driver().Key(FormKey::kEnter);
              EXPECT_EQ(slot->count(), 7);
            }}),
            1);
}

}  // namespace

FormDriver& Driver() {
  static QtFormDriver driver;
  return driver;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Headless unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  fw::AfxWinInit(argc, argv);
  return RUN_ALL_TESTS();
}
