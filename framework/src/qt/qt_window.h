// The Qt window behind a CDialog: lays out the template's controls in dialog
// units and turns keys, clicks and the close box into commands.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <vector>

#include "native.h"
#include "qt_control.h"

namespace fw {

// Qt keeps one icon with all its sizes for both the large and the small slot.
struct QtIcon final : IconTag {
  QIcon icon;
};

}  // namespace fw

namespace fw::detail {

// A notification object that a screen reader speaks when it shows: it draws nothing, and its
// accessible name is the text last announced. Qt 6.4 has no announcement event; AT-SPI readers
// speak a notification object as it appears, wherever the focus is.
class QtAnnouncer final : public QWidget {
  Q_OBJECT

 public:
  explicit QtAnnouncer(QWidget* parent);
  void announce(const QString& text);
  const QString& announcement() const { return announcement_; }

 private:
  QString announcement_;
};

class QtDialogWindow final : public QDialog, public DialogWindow {
 public:
  QtDialogWindow(CDialog& owner, const DialogTemplate& form, QWidget* parent);
  ~QtDialogWindow() override;

  bool createWindow(const std::function<bool()>& init) override;
  int runModal() override;
  void setIcon(const IconTag& icon, bool bigIcon) override;
  void announce(const Control& control, std::u16string_view text) override;

  // The box goes when the form does, if the operator has not closed it.
  void keepBox(QMessageBox* box);
  // The boxes kept, in the order they came up; those closed since are null.
  const std::vector<QPointer<QMessageBox>>& boxes() const { return boxes_; }

 protected:
  void stop() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  void addControl(const ControlTemplate& entry, const QSize& baseUnits);
  void nameControls();
  void focusFirstTabStop();

  CDialog& owner_;
  std::vector<QPointer<QMessageBox>> boxes_;
  QtAnnouncer* announcer_;
  QEventLoop* loop_ = nullptr;
};

// Dialog base units of a font: its average character width and its height.
QSize DialogBaseUnits(const QFont& font);
QRect DluToPixels(const DluRect& rect, const QSize& baseUnits);
QFont TemplateFont(const DialogTemplate& form);

}  // namespace fw::detail
