/*
 * Builds and runs a form's window with Qt widgets. The constructor turns the template into
 * controls, names them and chains their tab order; runModal then shows the window and runs a loop
 * that stop ends. Clicks, the close box and the dialog keys do not act on the window directly but
 * become commands through dispatch or pressKey. Message boxes have no loop of their own: showBox
 * places them beside the form and keeps a guarded pointer to each, so that those still open go
 * with the form.
 */
#include "qt_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <limits>
#include <optional>

#include "box_placement.h"
#include "combo_box.h"
#include "framework/dialog.h"
#include "framework/styles.h"
#include "qt_text.h"

namespace fw::detail {

namespace {

// Rounds to the nearest whole number, halves upwards for values that are not negative: 7 * 6 / 4
// is 10.5 and gives 11. The product is formed in a wider type so that it cannot overflow an int.
int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + denominator / 2) / denominator);
}

// The announcer as AT-SPI shows it: a notification named by its text.
class AnnouncerAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncerAccessible(QtAnnouncer* announcer)
      : QAccessibleWidget(announcer, QAccessible::Notification) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return qobject_cast<QtAnnouncer*>(widget())->announcement();
    return QAccessibleWidget::text(kind);
  }
};

// Null for other objects lets Qt go on to its remaining factories.
QAccessibleInterface* AnnouncerFactory(const QString&, QObject* object) {
  auto* announcer = qobject_cast<QtAnnouncer*>(object);
  return announcer != nullptr ? new AnnouncerAccessible(announcer) : nullptr;
}

ScreenRect ToScreenRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace

QtAnnouncer::QtAnnouncer(QWidget* parent) : QWidget(parent) {
  // The factory is registered once for the process, however many forms are opened.
  static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
  (void)installed;
  // The announcer must be shown to be announced, yet it must not get in the operator's way: it
  // takes no focus, lets clicks through and covers a single pixel.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 1, 1);
}

// Shown anew each time: the notification appears, and the reader speaks it.
void QtAnnouncer::announce(const QString& text) {
  // Set before the widget is shown, so that a reader asking for its name then gets the new text.
  announcement_ = text;
  hide();
  show();
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average width of the 52 letters, rounded: an extent of 320 pixels gives 320 / 26 = 12,
  // then 13 / 2 = 6.
  return {(extent / 26 + 1) / 2, metrics.height()};
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. With base units of 6 by 13, a size of 50 by 14 becomes 75 by 23 pixels.
QRect DluToPixels(const DluRect& rect, const QSize& baseUnits) {
  return {MulDiv(rect.x, baseUnits.width(), 4), MulDiv(rect.y, baseUnits.height(), 8),
          MulDiv(rect.width, baseUnits.width(), 4), MulDiv(rect.height, baseUnits.height(), 8)};
}

QFont TemplateFont(const DialogTemplate& form) {
  QFont font;
  // Where the template's face is missing, a close sans-serif stands in.
  font.setFamilies({ToQString(form.fontName), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                    QStringLiteral("Arial"), QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(form.fontPointSize);
  return font;
}

QtDialogWindow::QtDialogWindow(QtBackend& backend, CDialog& owner, const DialogTemplate& form,
                               QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      DialogWindow(owner),
      backend_(backend) {
  // The form blocks no other window: a box without an owner must stay usable
  // beside it, and the form beside such a box.
  setModal(false);
  setWindowModality(Qt::NonModal);
  setWindowTitle(ToQString(form.caption));
  setFont(TemplateFont(form));
  // Measured after setFont, since the size of the form and of its controls follows from the
  // template's font.
  const QSize baseUnits = DialogBaseUnits(font());
  const QRect frame = DluToPixels(form.rect, baseUnits);
  setFixedSize(frame.size());
  move(frame.topLeft());

  for (const ControlTemplate& entry : form.controls) addControl(entry, baseUnits);
  // Waits until all controls exist, because a label may stand for a field that comes later in the
  // template.
  nameControls(form);
  announcer_ = new QtAnnouncer(this);
  announcer_->lower();

  // Tab order follows the order of the template. Labels take no focus and are left out of the
  // chain.
  QWidget* previous = nullptr;
  for (const auto& control : controls_) {
    QWidget* widget = control->widget();
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  // Installed on the application, so that the form sees Enter and Escape before the widget that
  // has the focus does.
  qApp->installEventFilter(this);
}

QtDialogWindow::~QtDialogWindow() {
  // The filter goes first, so that no event reaches a form that is being taken down.
  qApp->removeEventFilter(this);
  // The pointer is already null for a box that was closed. Boxes without an owner have no Qt
  // parent, so nothing else would delete them with the form.
  for (const QPointer<QMessageBox>& box : boxes_) delete box.data();
  forgetControls();
}

void QtDialogWindow::announce(unsigned, std::u16string_view text) {
  announcer_->announce(ToQString(text));
}

const QtControl* QtDialogWindow::qtControl(unsigned id) const {
  for (const auto& control : controls_) {
    if (control->id() == id) return control.get();
  }
  return nullptr;
}

// Makes the widget for one template entry, places it and records it as a control. The widgets are
// children of the window, which deletes them; the control only points to its widget.
void QtDialogWindow::addControl(const ControlTemplate& entry, const QSize& baseUnits) {
  QWidget* widget = nullptr;
  QComboBox* box = nullptr;
  const QString text = ToQString(entry.text);
  // StrongFocus marks a tab stop, and focusFirstTabStop looks for exactly this value. Other
  // controls can still be focused with a click.
  const Qt::FocusPolicy focus = (entry.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
  switch (entry.kind) {
    case ControlClass::kStatic: {
      auto* label = new QLabel(text, this);
      // Holds a pointer into the template, which nameControls uses and drops before the
      // constructor ends.
      labels_.emplace_back(&entry, label);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      label->setFocusPolicy(Qt::NoFocus);
      widget = label;
      break;
    }
    case ControlClass::kEdit: {
      auto* edit = new QLineEdit(text, this);
      edit->setFrame((entry.style & WS_BORDER) != 0);
      // Lifts Qt's default limit of 32767 characters.
      edit->setMaxLength(std::numeric_limits<int>::max());
      edit->setFocusPolicy(focus);
      widget = edit;
      break;
    }
    case ControlClass::kButton: {
      auto* button = new QPushButton(text, this);
      // Enter is the dialog's to route: only a default button takes it.
      button->setAutoDefault(false);
      button->setDefault((entry.style & BS_DEFPUSHBUTTON) != 0);
      button->setFocusPolicy(focus);
      // Copied so that the click handler does not depend on the template entry.
      const unsigned id = entry.id;
      connect(button, &QPushButton::clicked, this, [this, id] { dispatch(id, BN_CLICKED); });
      widget = button;
      break;
    }
    case ControlClass::kComboBox: {
      auto* combo = new ComboBox(this);
      if (entry.style & CBS_DROPDOWN) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);  // typed text never joins the list
        combo->setCompleter(nullptr);                 // and stays as typed
        combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        combo->setEditText(text);
      }
      combo->setFocusPolicy(focus);
      widget = box = combo;
      break;
    }
  }
  widget->setObjectName(QString::number(entry.id));
  QRect rect = DluToPixels(entry.rect, baseUnits);
  if (box != nullptr) {
    // The template's height includes the dropped-down list.
    const int closedHeight = widget->sizeHint().height();
    const int itemHeight = std::max(1, QFontMetrics(font()).height() + 2);
    // The room below the closed box is divided into rows: a height of 100 with 24 for the closed
    // box and rows of 19 shows 76 / 19 = 4 items. A template with too little room still shows one.
    box->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / itemHeight));
    rect.setHeight(closedHeight);
  }
  widget->setGeometry(rect);
  // Each control is held by pointer, so the object handed to the base class below keeps its
  // address when the vector grows.
  controls_.push_back(box != nullptr ? std::make_unique<QtControl>(entry, box)
                                     : std::make_unique<QtControl>(entry, widget));
  DialogWindow::addControl(*controls_.back());
}

namespace {

void SetAccessibleName(QWidget* widget, QComboBox* box, const QString& name) {
  widget->setAccessibleName(name);
  // The slot box takes the keyboard through its edit field, which a screen reader announces.
  if (box != nullptr && box->lineEdit() != nullptr) box->lineEdit()->setAccessibleName(name);
}

}  // namespace

// Each control's name as the rule gives it; a label becomes the buddy of the field it stands for,
// which assistive technology reports as its label. No mnemonic is added.
void QtDialogWindow::nameControls(const DialogTemplate& form) {
  for (const auto& control : controls_) {
    // An empty name is not set, which leaves the widget with what Qt reports by default.
    if (const std::u16string name = AccessibleNameOf(form, control->entry()); !name.empty())
      SetAccessibleName(control->widget(), control->box(), ToQString(name));
  }
  for (const auto& [entry, label] : labels_) {
    if (const QtControl* field = entry->labelFor != 0 ? qtControl(entry->labelFor) : nullptr)
      label->setBuddy(field->widget());
  }
  // The entries belong to the template, so the pointers to them are not kept beyond the naming.
  labels_.clear();
}

void QtDialogWindow::focusFirstTabStop() {
  for (const auto& control : controls_) {
    if (QWidget* widget = control->widget(); widget->focusPolicy() == Qt::StrongFocus) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

// The first tab stop gets the focus only if init returns true and has not already ended the
// dialog. False from init leaves the focus where it is and is not a failure here.
bool QtDialogWindow::createWindow(const std::function<bool()>& init) {
  if (init() && !hasEnded()) focusFirstTabStop();
  return true;
}

void QtDialogWindow::setIcon(const LoadedIcon& icon, bool) {
  if (const QIcon* images = backend_.icon(icon.resourceId); images != nullptr)
    setWindowIcon(*images);
}

// If the dialog ended during its set-up, the window is not shown and the result is returned at
// once. Otherwise the call returns after stop has quit the loop.
int QtDialogWindow::runModal() {
  if (!hasEnded()) {
    show();
    raise();
    activateWindow();
    // The form runs its own loop because QDialog's exec would make it modal, and it has to leave
    // other windows usable.
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    // The loop is a local object, so stop must not find it once it has finished.
    loop_ = nullptr;
  }
  hide();
  return endResult();
}

// Without a running loop, as when the dialog ends during set-up, hiding is all there is to do.
void QtDialogWindow::stop() {
  hide();
  if (loop_ != nullptr) loop_->quit();
}

// The focus may be on a widget inside a control, so the search climbs through the parents until it
// meets a control's own widget. Null means that no control has the focus.
const QtControl* QtDialogWindow::focusedControl() const {
  for (const QWidget* focus = focusWidget(); focus != nullptr && focus != this;
       focus = focus->parentWidget()) {
    for (const auto& control : controls_) {
      if (control->widget() == focus) return control.get();
    }
  }
  return nullptr;
}

// Returning false lets the event go on to its widget; true uses it up. Only Enter, on either part
// of the keyboard, and Escape are considered, and pressKey decides what they do from the focused
// control and from whether a popup is open.
bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || hasEnded()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // A box in front keeps its own keys.
  if (widget == nullptr || widget->window() != this) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
  return pressKey(key == Qt::Key_Escape ? FormKey::kEscape : FormKey::kEnter, focusedControl(),
                  QApplication::activePopupWidget() != nullptr);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
  // Qt must not close the window by itself: the cancel command decides whether the form ends.
  event->ignore();
  dispatch(IDCANCEL, BN_CLICKED);
}

// Qt's own ways of rejecting and accepting a dialog are sent on as commands. The base versions are
// not called, as they would hide the window before a handler could keep it open.
void QtDialogWindow::reject() { dispatch(IDCANCEL, BN_CLICKED); }

void QtDialogWindow::accept() { dispatch(IDOK, BN_CLICKED); }

// The new window is a Qt child of this one, so it must be destroyed first; otherwise Qt would
// delete it while the returned pointer still owns it.
std::unique_ptr<DialogWindow> QtDialogWindow::makeOwnedWindow(CDialog& dialog,
                                                              const DialogTemplate& form) {
  return std::make_unique<QtDialogWindow>(backend_, dialog, form, this);
}

std::unique_ptr<DialogWindow> QtBackend::makeWindow(CDialog& dialog, const DialogTemplate& form) {
  return std::make_unique<QtDialogWindow>(*this, dialog, form, nullptr);
}

namespace {

// A box that takes its place beside its form as it is first shown, when its size is known and
// before the window system maps it, and leaves the form's cascade as it closes.
class PlacedMessageBox final : public QMessageBox {
  Q_OBJECT

 public:
  struct Place {
    QWidget* form;
    BoxCascade* cascade;
    std::optional<ScreenRect> field;  // on the screen
  };

  PlacedMessageBox(const BoxRequest& request, QWidget* owner, std::optional<Place> place)
      : QMessageBox((request.type & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    ToQString(request.caption), ToQString(request.text), QMessageBox::Ok, owner),
        place_(place) {
    if (place_) {
      BoxCascade* cascade = place_->cascade;
      // The form is the connection's context, so the connection ends with the form and a box
      // closing later does not touch a cascade that is gone.
      connect(this, &QDialog::finished, place_->form, [cascade, this] { cascade->closed(this); });
    }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // The base class goes first, so that the box has its final size when the place is worked out.
    QMessageBox::showEvent(event);
    if (!placed_ && place_) {
      // The client area, as the window system takes it: the frame comes around it.
      const QMargins margins = FrameMargins();
      const ScreenRect frame = placement(margins);
      // The cascade deals in whole frames, while setGeometry takes the area inside. A frame at
      // 100, 100 with margins of 1 at the left and 30 at the top puts the client area at 101, 130.
      setGeometry(frame.x + margins.left(), frame.y + margins.top(), width(), height());
    }
    // Set on the first showing, so that a box shown again stays where the operator moved it.
    placed_ = true;
  }

 private:
  // The form's own frame stands in for the box's, which the window manager adds only later.
  QMargins FrameMargins() const {
    const QRect frame = place_->form->frameGeometry();
    const QRect client = place_->form->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  }

  ScreenRect placement(const QMargins& margins) const {
    BoxPlacement where;
    const QWidget* form = place_->form;
    const QScreen* screen = form->screen();
    where.screen = ToScreenRect(screen != nullptr ? screen->availableGeometry() : QRect());
    where.form = ToScreenRect(form->frameGeometry());
    where.field = place_->field;
    where.step = std::max(margins.top(), QFontMetrics(font()).height() + 8);
    // The size with the frame around it: 300 by 120 with margins of 1, 30, 1 and 1 takes up 302 by
    // 151.
    const QSize size = this->size().grownBy(margins);
    const ScreenPoint point = place_->cascade->place(this, where, size.width(), size.height());
    return {point.x, point.y, size.width(), size.height()};
  }

  std::optional<Place> place_;
  bool placed_ = false;
};

// Each box deletes itself when closed. The texts are shown as they stand: a quoted field that
// looks like markup stays text.
QMessageBox* ShowPlacedBox(const BoxRequest& request, QWidget* owner,
                           std::optional<PlacedMessageBox::Place> place) {
  auto* box = new PlacedMessageBox(request, owner, place);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  // With an owner, the box blocks that window until it is closed. This has to be set before show,
  // since a change on a visible window takes no effect until it is hidden and shown again.
  box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::NonModal);
  box->show();
  box->raise();
  box->activateWindow();
  return box;
}

}  // namespace

void QtDialogWindow::showBox(const BoxRequest& request) {
  PlacedMessageBox::Place place{this, &cascade_, std::nullopt};
  // Zero means that no field has to stay in sight; an id the form does not have is treated the
  // same way.
  if (const QtControl* field = request.inSight != 0 ? qtControl(request.inSight) : nullptr) {
    const QWidget* widget = field->widget();
    // In screen coordinates, like the form's frame and the box's place.
    place.field = ToScreenRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
  }
  // Boxes closed since the last call have left null pointers; removing them keeps the list from
  // growing as long as the form is open.
  std::erase_if(boxes_, [](const QPointer<QMessageBox>& kept) { return kept.isNull(); });
  // A box that is not owned blocks nothing, but it is still placed beside the form and deleted
  // with it.
  boxes_.emplace_back(ShowPlacedBox(request, request.owned ? this : nullptr, place));
}

// With no form there is no place to work out and no list to keep the box in; it lasts until it is
// closed.
void QtBackend::showBoxWithoutForm(const BoxRequest& request) {
  ShowPlacedBox(request, nullptr, std::nullopt);
}

}  // namespace fw::detail

#include "qt_window.moc"
