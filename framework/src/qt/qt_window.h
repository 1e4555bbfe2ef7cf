// The Qt window behind a CDialog: lays out the template's controls in dialog
// units and turns keys, clicks and the close box into commands.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "box_placement.h"
#include "native.h"
#include "qt_control.h"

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

class QtBackend;

class QtDialogWindow final : public QDialog, public DialogWindow {
 public:
  QtDialogWindow(QtBackend& backend, CDialog& owner, const DialogTemplate& form, QWidget* parent);
  ~QtDialogWindow() override;

  bool createWindow(const std::function<bool()>& init) override;
  int runModal() override;
  void setIcon(const LoadedIcon& icon, bool bigIcon) override;
  void announce(unsigned controlId, std::u16string_view text) override;
  void showBox(const BoxRequest& box) override;
  std::unique_ptr<DialogWindow> makeOwnedWindow(CDialog& dialog,
                                                const DialogTemplate& form) override;

  const QtControl* qtControl(unsigned id) const;

 protected:
  void stop() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  void addControl(const ControlTemplate& entry, const QSize& baseUnits);
  void nameControls(const DialogTemplate& form);
  void focusFirstTabStop();
  // The form's control that holds the focus, itself or through its edit field.
  const QtControl* focusedControl() const;

  QtBackend& backend_;
  std::vector<std::unique_ptr<QtControl>> controls_;
  // The boxes the form keeps: they go when it does, if the operator has not closed them.
  std::vector<QPointer<QMessageBox>> boxes_;
  BoxCascade cascade_;
  // While the controls are made: each label and its entry, to tie it to its field.
  std::vector<std::pair<const ControlTemplate*, QLabel*>> labels_;
  QtAnnouncer* announcer_;
  QEventLoop* loop_ = nullptr;
};

class QtBackend final : public Backend {
 public:
  bool canShowWindows(int argc, char** argv) override;
  void initToolkit(int& argc, char** argv) override;
  void runMessageLoop() override;
  std::u16string executableFileName() override;
  bool loadIcon(unsigned id) override;
  std::unique_ptr<DialogWindow> makeWindow(CDialog& dialog, const DialogTemplate& form) override;
  void showBoxWithoutForm(const BoxRequest& box) override;

  // Qt keeps one icon with all its sizes for both the large and the small slot.
  const QIcon* icon(unsigned id) const;

 private:
  std::map<unsigned, QIcon> icons_;
};

// Dialog base units of a font: its average character width and its height.
QSize DialogBaseUnits(const QFont& font);
QRect DluToPixels(const DluRect& rect, const QSize& baseUnits);
QFont TemplateFont(const DialogTemplate& form);

}  // namespace fw::detail
