// The Qt window behind a CDialog: lays out the template's controls in dialog
// units and turns keys, clicks and the close box into commands.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <vector>

#include "control.h"
#include "framework/resource.h"

namespace fw {
class CDialog;
}

namespace fw::detail {

class DialogWindow final : public QDialog {
 public:
  DialogWindow(CDialog& owner, const DialogTemplate& form, QWidget* parent);
  ~DialogWindow() override;

  Control* find(unsigned id) const;

  void focusFirstTabStop();
  // Shows the window and runs its loop until end(); returns the result.
  int runModal();
  void end(int result);
  bool ended() const { return ended_; }
  // The box goes when the form does, if the operator has not closed it.
  void keepBox(QMessageBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  void addControl(const ControlTemplate& entry, const QSize& baseUnits);
  void nameControls();

  CDialog& owner_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<QPointer<QMessageBox>> boxes_;
  QEventLoop* loop_ = nullptr;
  bool ended_ = false;
  int result_ = -1;
};

// Dialog base units of a font: its average character width and its height.
QSize DialogBaseUnits(const QFont& font);
QRect DluToPixels(const DluRect& rect, const QSize& baseUnits);
QFont TemplateFont(const DialogTemplate& form);

// Shows the box and returns at once: no box runs a loop of its own, so any
// number can be open without the stack growing. A box with an owner blocks
// that window until closed; one without blocks nothing. Each deletes itself
// when closed.
QMessageBox* ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                            unsigned type);

}  // namespace fw::detail
