// The form under a Wayland compositor: it appears, answers a button and ends as under X11.
// Run by wayland_test.sh, with QT_QPA_PLATFORM=wayland and the compositor's socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "form_window.h"
#include "framework/winapp.h"
#include "module_tool_dlg.h"
#include "resource.h"

namespace {

fw::CWinApp testApp;

// Runs the form and, once the compositor shows its window, the script; returns the form's
// result. A headless compositor gives no window the keyboard, so the script sends keys to the
// form's focus widget itself.
int RunForm(const std::function<void(QWidget*)>& script) {
  CModuleToolDlg dialog;
  QTimer::singleShot(0, [&] {
    QWidget* form = FormWindow();
    if (form == nullptr || !QTest::qWaitForWindowExposed(form)) {
      ADD_FAILURE() << "the compositor shows no form";
      dialog.EndDialog(99);
      return;
    }
    script(form);
    if (FormWindow() != nullptr) {
      ADD_FAILURE() << "the form is still open";
      dialog.EndDialog(99);
    }
  });
  return dialog.DoModal();
}

TEST(WaylandFormTest, RunsOnTheWaylandPlatform) {
  EXPECT_EQ(QGuiApplication::platformName(), "wayland");
}

TEST(WaylandFormTest, FormAppearsAnswersAButtonAndEndsWithEscape) {
  EXPECT_EQ(RunForm([](QWidget* form) {
              EXPECT_EQ(form->windowHandle()->title(), "mz4_ao_poweron_safe");
              EXPECT_FALSE(form->size().isEmpty());
              EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the form is not fixed";
              form->findChild<QPushButton*>(QString::number(IDC_READ_AO))->click();
              EXPECT_TRUE(form->findChild<QLineEdit*>(QString::number(IDC_RESULT))
                              ->text()
                              .startsWith("Read AO: "));
              // The press alone: the headless compositor has no seat, and Qt's Wayland plugin
              // asks the missing seat's text input about a key release in an edit field.
              QTest::keyPress(form->focusWidget(), Qt::Key_Escape);
            }),
            2);
}

TEST(WaylandFormTest, TheCompositorsCloseEndsTheForm) {
  // QWindow::close() takes the platform's path, as the compositor's close request does.
  EXPECT_EQ(RunForm([](QWidget* form) { form->windowHandle()->close(); }), 2);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  fw::AfxWinInit(argc, argv);
  return RUN_ALL_TESTS();
}
