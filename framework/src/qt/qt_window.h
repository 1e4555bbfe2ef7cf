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

class QtDialogWindow final : public QDialog, public DialogWindow {
 public:
  QtDialogWindow(CDialog& owner, const DialogTemplate& form, QWidget* parent);
  ~QtDialogWindow() override;

  bool createWindow(const std::function<bool()>& init) override;
  int runModal() override;
  void setIcon(const IconTag& icon, bool bigIcon) override;

  // The box goes when the form does, if the operator has not closed it.
  void keepBox(QMessageBox* box);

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
  QEventLoop* loop_ = nullptr;
};

// Dialog base units of a font: its average character width and its height.
QSize DialogBaseUnits(const QFont& font);
QRect DluToPixels(const DluRect& rect, const QSize& baseUnits);
QFont TemplateFont(const DialogTemplate& form);

}  // namespace fw::detail
