// The main form through the Qt backend, headless, on the simulated backplane.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

#include "form_window.h"
#include "framework/winapp.h"
#include "missing_control_dialog.h"
#include "module_tool_dlg.h"
#include "resource.h"

namespace {

fw::CWinApp testApp;

template <class W = QWidget>
W* Control(unsigned id) {
  return FormWindow()->findChild<W*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString Text(unsigned id) {
  if (auto* combo = Control<QComboBox>(id)) return combo->currentText();
  return Control<QLineEdit>(id)->text();
}

void SetText(unsigned id, const QString& text) {
  if (auto* combo = Control<QComboBox>(id)) {
    combo->setEditText(text);
  } else {
    Control<QLineEdit>(id)->setText(text);
  }
}

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
      return box;
  }
  return nullptr;
}

// Runs the form and, inside its modal loop, the script; returns the form's
// result. A script that leaves the form open fails the test.
int RunForm(const std::function<void()>& script) {
  CModuleToolDlg dialog;
  QTimer::singleShot(0, [&] {
    QWidget* form = FormWindow();
    EXPECT_NE(form, nullptr);
    if (form == nullptr) return;
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    script();
    if (FormWindow() != nullptr) {
      ADD_FAILURE() << "the form is still open";
      dialog.EndDialog(99);
    }
  });
  return dialog.DoModal();
}

// Clicks the button; the box it opens is handed to onBox. No box runs a loop
// of its own, so the click comes back with the box still open.
void ClickExpectingBox(unsigned id, const std::function<void(QMessageBox*)>& onBox) {
  Control<QPushButton>(id)->click();
  QMessageBox* box = OpenBox();
  EXPECT_NE(box, nullptr) << "no box open after " << id;
  if (box != nullptr) onBox(box);
}

QList<QMessageBox*> Boxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget)) boxes << box;
  }
  return boxes;
}

void CloseBox(QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }

void Click(unsigned id) { Control<QPushButton>(id)->click(); }

// To the focus widget; after a box has closed the form may not be active
// again yet, so to the form's own focus widget then.
void Key(Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = FormWindow()->focusWidget();
  QTest::keyClick(target, key);
}

TEST(FormTest, FreshStartShowsInitialTextsListAndFocus) {
  EXPECT_EQ(RunForm([] {
              EXPECT_EQ(Text(IDC_SLOT), "3");
              EXPECT_EQ(Text(IDC_TOTAL_CHANNELS), "4");
              EXPECT_EQ(Text(IDC_CHANNEL), "1");
              EXPECT_EQ(Text(IDC_AO_VALUE), "3.5");
              EXPECT_EQ(Text(IDC_RESULT), "");
              EXPECT_EQ(Text(IDC_WDT_TIMEOUT), "");
              auto* slot = Control<QComboBox>(IDC_SLOT);
              QStringList items;
              for (int i = 0; i < slot->count(); ++i) items << slot->itemText(i);
              EXPECT_EQ(items, QStringList({"1", "2", "3", "4", "5", "6", "7"}));
              EXPECT_EQ(slot->currentIndex(), -1);
              EXPECT_EQ(QApplication::focusWidget(), Control(IDC_TOTAL_CHANNELS));
              for (QPushButton* button : FormWindow()->findChildren<QPushButton*>()) {
                EXPECT_FALSE(button->isDefault() || button->autoDefault());
              }
              // Every size of the icon, each with a clear background (24-bit images included).
              const QIcon icon = FormWindow()->windowIcon();
              EXPECT_EQ(icon.availableSizes().size(), 3);
              for (int size : {16, 32, 48}) {
                EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
                EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().pixelColor(0, 0).alpha(), 0)
                    << size;
              }
              EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.1");
              Key(Qt::Key_Escape);
            }),
            2);
}

// Dialog units: a quarter of the form font's average character width, an
// eighth of its height.
int Dlu(int units, int base, int parts) { return (units * base + parts / 2) / parts; }

TEST(FormTest, LayoutIsInDialogUnitsOfAnEightPointSansSerif) {
  RunForm([] {
    const QFontInfo font(FormWindow()->font());
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(QStringList({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                             "Arial", "Helvetica"})
                    .contains(font.family()))
        << font.family().toStdString();
    const QFontMetrics metrics(FormWindow()->font());
    const int x =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int y = metrics.height();
    EXPECT_EQ(FormWindow()->size(), QSize(Dlu(270, x, 4), Dlu(325, y, 8)));
    EXPECT_EQ(Control(IDC_READ_POWERON)->geometry(),
              QRect(Dlu(161, x, 4), Dlu(49, y, 8), Dlu(86, x, 4), Dlu(22, y, 8)));
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, FieldsAreNamedByTheirLabelsForAssistiveTechnology) {
  RunForm([] {
    const struct {
      unsigned id;
      QString name;
      QString label;  // as shown, or empty where the field has none
    } fields[] = {
        {IDC_SLOT, "slot", "slot"},
        {IDC_TOTAL_CHANNELS, "Total Channel", "Total Channel"},
        {IDC_CHANNEL, "The channel which is written", "The channel\n which is written"},
        {IDC_AO_VALUE, "AO Value(float)", "AO Value(float)"},
        {IDC_WDT_TIMEOUT, "WTDTimeout (0.1s)", "WTDTimeout (0.1s)"},
        {IDC_RESULT, "Result", ""},
    };
    for (const auto& field : fields) {
      SCOPED_TRACE(field.id);
      QWidget* widget = Control(field.id);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
      ASSERT_NE(accessible, nullptr);
      EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), field.name.toStdString());
      EXPECT_EQ(accessible->text(QAccessible::Value), Text(field.id));
      QStringList labels;
      for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
        if (auto* label = qobject_cast<QLabel*>(other->object())) labels << label->text();
      }
      EXPECT_EQ(labels, field.label.isEmpty() ? QStringList() : QStringList{field.label});
    }
    Key(Qt::Key_Escape);
  });
}

// Notches of the wheel over the slot box. (Sent to the box itself: Qt passes a synthetic wheel
// event from the edit field under the pointer on to nothing.)
void WheelOverSlotBox(int notches) {
  QWidget* target = Control(IDC_SLOT);
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

TEST(FormTest, WheelTurnsTheSlotBoxOnlyWhileItHasTheKeyboardFocus) {
  RunForm([] {
    ASSERT_EQ(QApplication::focusWidget(), Control(IDC_TOTAL_CHANNELS));
    for (int notches : {-1, 1}) WheelOverSlotBox(notches);
    EXPECT_EQ(Text(IDC_SLOT), "3");
    EXPECT_EQ(Control<QComboBox>(IDC_SLOT)->currentIndex(), -1);

    Control(IDC_SLOT)->setFocus();
    WheelOverSlotBox(-1);
    EXPECT_NE(Text(IDC_SLOT), "3");
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, TabFollowsTheTemplateOrderAndReachesTheSlotBoxLast) {
  RunForm([] {
    for (unsigned id = IDC_CHANNEL; id <= IDC_SLOT; ++id) {
      Key(Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      // The slot box may take the focus through its edit field.
      if (id == IDC_SLOT && focus != Control(id)) focus = focus->parentWidget();
      EXPECT_EQ(focus, Control(id)) << "after " << id - 1;
    }
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control(IDC_TOTAL_CHANNELS));
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, EnterInAFieldOrTheClosedSlotBoxEndsTheFormWithOk) {
  for (unsigned id :
       {IDC_TOTAL_CHANNELS, IDC_CHANNEL, IDC_AO_VALUE, IDC_RESULT, IDC_WDT_TIMEOUT, IDC_SLOT}) {
    EXPECT_EQ(RunForm([id] {
                Control(id)->setFocus();
                Key(Qt::Key_Return);
              }),
              1)
        << id;
  }
}

TEST(FormTest, EnterOnAFocusedButtonClicksItAndTheFormStays) {
  EXPECT_EQ(RunForm([] {
              Control(IDC_READ_AO)->setFocus();
              Key(Qt::Key_Return);
              ASSERT_NE(FormWindow(), nullptr);
              EXPECT_TRUE(Text(IDC_RESULT).startsWith("Read AO: "))
                  << Text(IDC_RESULT).toStdString();
              FormWindow()->close();  // the close box
            }),
            2);
}

TEST(FormTest, WriteReadAndClearWorkOnTheSimulatedRack) {
  RunForm([] {
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), "Read AO: 3.5000");
    Click(IDC_CLEAR);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), "Read AO: 0.0000");
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, TypedSlotTextIsReadAsTypedAndNeverJoinsTheList) {
  RunForm([] {
    auto* slot = Control<QComboBox>(IDC_SLOT);
    slot->setFocus();
    slot->lineEdit()->selectAll();
    QTest::keyClicks(slot->lineEdit(), "12");
    EXPECT_EQ(Text(IDC_SLOT), "12");
    // Slot 12 holds nothing, so the read fails.
    ClickExpectingBox(IDC_READ_AO, [](QMessageBox* box) {
      EXPECT_EQ(box->text(), "Read AO error");
      CloseBox(box);
    });
    EXPECT_EQ(slot->count(), 7);
    slot->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(slot->count(), 7);
  });
}

TEST(FormTest, OwnerlessErrorBoxLeavesTheFormUsable) {
  RunForm([] {
    SetText(IDC_CHANNEL, "9");
    ClickExpectingBox(IDC_WRITE_AO, [](QMessageBox* box) {
      EXPECT_EQ(box->text(), "Write AO error");
      EXPECT_EQ(box->windowTitle(), "mz4_ao_poweron_safe");
      EXPECT_EQ(box->parentWidget(), nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      EXPECT_FALSE(QApplication::modalWindow() != nullptr &&
                   QApplication::modalWindow() != box->windowHandle());
      // The form answers while the box waits.
      SetText(IDC_CHANNEL, "1");
      Click(IDC_READ_AO);
      EXPECT_TRUE(Text(IDC_RESULT).startsWith("Read AO: ")) << Text(IDC_RESULT).toStdString();
      CloseBox(box);
    });
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, ManyOpenBoxesKeepTheFormUsableAndGoWhenItEnds) {
  EXPECT_EQ(RunForm([] {
              // Far beyond the count at which nested box loops once ran out of stack.
              constexpr int kBoxes = 1000;
              SetText(IDC_CHANNEL, "9");
              for (int i = 0; i < kBoxes; ++i) Click(IDC_WRITE_AO);
              const QList<QMessageBox*> boxes = Boxes();
              ASSERT_EQ(boxes.size(), kBoxes);
              for (QMessageBox* box : boxes) ASSERT_TRUE(box->isVisible());
              // A closed box deletes itself.
              const QPointer<QMessageBox> closed = boxes.front();
              CloseBox(closed);
              QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
              EXPECT_TRUE(closed.isNull());
              SetText(IDC_CHANNEL, "1");
              SetText(IDC_AO_VALUE, "6.5");
              Click(IDC_WRITE_AO);
              Click(IDC_READ_AO);
              EXPECT_EQ(Text(IDC_RESULT), "Read AO: 6.5000");
              Key(Qt::Key_Escape);
            }),
            2);
  EXPECT_TRUE(Boxes().isEmpty()) << Boxes().size() << " boxes outlived the form";
}

QRect ScreenRectOf(const QWidget* widget) {
  return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// Boxes come up beside the form, each offset from the last one still open, all on the screen,
// and none over the value field, which the refusal quotes.
TEST(FormTest, BoxesComeUpBesideTheFormInACascadeClearOfTheValueField) {
  RunForm([] {
    const QRect screen = FormWindow()->screen()->availableGeometry();
    const QRect form = FormWindow()->frameGeometry();
    const QRect valueField = ScreenRectOf(Control(IDC_AO_VALUE));
    SetText(IDC_CHANNEL, "9");
    Click(IDC_READ_AO);
    Click(IDC_READ_AO);
    QList<QMessageBox*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2);
    std::sort(boxes.begin(), boxes.end(), [](QMessageBox* a, QMessageBox* b) {
      return a->frameGeometry().y() < b->frameGeometry().y();
    });
    for (QMessageBox* box : boxes) {
      EXPECT_EQ(box->text(), "Read AO error");
      EXPECT_TRUE(box->isVisible());
      const QRect frame = box->frameGeometry();
      EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
      EXPECT_FALSE(frame.intersects(valueField));
      EXPECT_FALSE(frame.intersects(form)) << "a box over the form";
    }
    const QPoint offset = boxes[1]->pos() - boxes[0]->pos();
    EXPECT_GT(offset.x(), 0);
    EXPECT_GT(offset.y(), 0);
    EXPECT_GE(boxes[0]->frameGeometry().left(), form.right()) << "not beside the form";
    // A third, after the second is closed, follows the first, the last one still open.
    CloseBox(boxes[1]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Click(IDC_READ_AO);
    QList<QMessageBox*> now = Boxes();
    ASSERT_EQ(now.size(), 2);
    now.removeOne(boxes[0]);
    EXPECT_EQ(now[0]->pos(), boxes[0]->pos() + offset);
    for (QMessageBox* box : Boxes()) CloseBox(box);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The refusal: the form's own box, beside it too, clear of the field it quotes.
    SetText(IDC_AO_VALUE, "3,5");
    ClickExpectingBox(IDC_WRITE_AO, [&](QMessageBox* box) {
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      EXPECT_FALSE(box->frameGeometry().intersects(valueField));
      EXPECT_TRUE(screen.contains(box->frameGeometry()));
      CloseBox(box);
    });
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, RefusedValueIsReportedInTheFrameworksBoxAndChangesNothing) {
  RunForm([] {
    Click(IDC_READ_AO);
    const QString before = Text(IDC_RESULT);
    SetText(IDC_AO_VALUE, "3,5");
    ClickExpectingBox(IDC_WRITE_AO, [](QMessageBox* box) {
      EXPECT_EQ(box->text(),
                "\"3,5\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
      // Named after the executable, as the program's own boxes are not.
      EXPECT_EQ(box->windowTitle(), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
      EXPECT_EQ(box->parentWidget(), FormWindow());
      EXPECT_EQ(box->windowModality(), Qt::WindowModal);
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      CloseBox(box);
    });
    EXPECT_EQ(Text(IDC_AO_VALUE), "3,5");
    EXPECT_EQ(Text(IDC_RESULT), before);
    // The quote shows the text as typed: on one line, and never read as markup.
    SetText(IDC_AO_VALUE, "<b>7</b>\n");
    ClickExpectingBox(IDC_WRITE_AO, [](QMessageBox* box) {
      EXPECT_EQ(
          box->text(),
          "\"<b>7</b>\\n\" is not a valid AO value. Type a decimal number such as 3.5 or -10.");
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      CloseBox(box);
    });
    SetText(IDC_AO_VALUE, "5");
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), "Read AO: 5.0000");
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, WatchdogButtonsConfigureReadBackResetAndRefresh) {
  RunForm([] {
    SetText(IDC_RESULT, "untouched");
    SetText(IDC_WDT_TIMEOUT, "25");
    Click(IDC_CONFIG_WDT);
    SetText(IDC_WDT_TIMEOUT, "");
    Click(IDC_GET_WDT_CONFIG);
    EXPECT_EQ(Text(IDC_WDT_TIMEOUT), "25");
    Click(IDC_REFRESH_WDT);
    Click(IDC_RESET_WDT);
    SetText(IDC_WDT_TIMEOUT, "0");  // off again, so nothing trips later
    Click(IDC_CONFIG_WDT);
    EXPECT_EQ(Text(IDC_RESULT), "untouched");
    // An empty slot shows that each button reaches its own operation.
    SetText(IDC_SLOT, "2");
    for (const auto& [id, text] : {std::pair{IDC_CONFIG_WDT, "Config WDT error"},
                                   {IDC_GET_WDT_CONFIG, "Get Module WDT Config error"},
                                   {IDC_RESET_WDT, "Reset Module WDT error"},
                                   {IDC_REFRESH_WDT, "Refresh Module WDT error"}}) {
      ClickExpectingBox(id, [text = text](QMessageBox* box) {
        EXPECT_EQ(box->text(), text);
        CloseBox(box);
      });
    }
    EXPECT_EQ(Text(IDC_WDT_TIMEOUT), "0");
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, PowerOnAndSafeValueButtonsRoundTrip) {
  RunForm([] {
    SetText(IDC_AO_VALUE, "2.5");
    Click(IDC_WRITE_POWERON);
    Click(IDC_READ_POWERON);
    EXPECT_EQ(Text(IDC_RESULT), "Read PowerOn ValueAO: 2.5000");
    SetText(IDC_AO_VALUE, "-1.5");
    Click(IDC_WRITE_SAFE);
    Click(IDC_READ_SAFE);
    EXPECT_EQ(Text(IDC_RESULT), "Read Safe ValueAO: -1.5000");
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, PowerOnReadOfTheModelWithoutItGivesAnOwnerlessNotice) {
  RunForm([] {
    SetText(IDC_SLOT, "5");
    ClickExpectingBox(IDC_READ_POWERON, [](QMessageBox* box) {
      EXPECT_EQ(box->text(),
                "Your module is QB482(W).\n\r\n\rThe module do not support Read_AO_Power_On "
                "function");
      EXPECT_EQ(box->windowTitle(), "Message");
      EXPECT_EQ(box->parentWidget(), nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      // The form answers while the notice waits.
      Click(IDC_READ_SAFE);
      EXPECT_EQ(Text(IDC_RESULT), "Read Safe ValueAO: 0.0000");
      CloseBox(box);
    });
    Key(Qt::Key_Escape);
  });
}

TEST(FormTest, DecimalCommaLocaleChangesNoNumber) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing; the README's test command generates it";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 3.5);
  ASSERT_STREQ(probe, "3,5");
  RunForm([] {
    SetText(IDC_AO_VALUE, "-2.25");
    Click(IDC_WRITE_AO);
    Click(IDC_READ_AO);
    EXPECT_EQ(Text(IDC_RESULT), "Read AO: -2.2500");
    Key(Qt::Key_Escape);
  });
  std::setlocale(LC_ALL, "C");
}

// A form whose template or controls are missing cannot run.
TEST(FormTest, MissingTemplateOrControlEndsTheRunWithMinusOne) {
  fw::CDialog noTemplate(999);
  EXPECT_EQ(noTemplate.DoModal(), -1);
  MissingControlDialog missingControl;
  EXPECT_EQ(missingControl.DoModal(), -1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Headless unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  fw::AfxWinInit(argc, argv);
  return RUN_ALL_TESTS();
}
