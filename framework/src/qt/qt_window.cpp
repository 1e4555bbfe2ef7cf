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

QWidget* WidgetOf(const Control& control) {
  return static_cast<const QtControl&>(control).widget();
}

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
    if (kind == QAccessible::Name) return static_cast<QtAnnouncer*>(widget())->announcement();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* AnnouncerFactory(const QString&, QObject* object) {
  auto* announcer = qobject_cast<QtAnnouncer*>(object);
  return announcer != nullptr ? new AnnouncerAccessible(announcer) : nullptr;
}

ScreenRect ToScreenRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace

QtAnnouncer::QtAnnouncer(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
  (void)installed;
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 1, 1);
}

// Shown anew each time: the notification appears, and the reader speaks it.
void QtAnnouncer::announce(const QString& text) {
  announcement_ = text;
  hide();
  show();
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(extent / 26 + 1) / 2, metrics.height()};
}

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

QtDialogWindow::QtDialogWindow(CDialog& owner, const DialogTemplate& form, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
  // The form blocks no other window: a box without an owner must stay usable
  // beside it, and the form beside such a box.
  setModal(false);
  setWindowModality(Qt::NonModal);
  setWindowTitle(ToQString(form.caption));
  setFont(TemplateFont(form));
  const QSize baseUnits = DialogBaseUnits(font());
  const QRect frame = DluToPixels(form.rect, baseUnits);
  setFixedSize(frame.size());
  move(frame.topLeft());

  for (const ControlTemplate& entry : form.controls) addControl(entry, baseUnits);
  nameControls();
  announcer_ = new QtAnnouncer(this);
  announcer_->lower();

  QWidget* previous = nullptr;
  for (const auto& control : controls_) {
    QWidget* widget = WidgetOf(*control);
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  qApp->installEventFilter(this);
}

QtDialogWindow::~QtDialogWindow() {
  qApp->removeEventFilter(this);
  for (const QPointer<QMessageBox>& box : boxes_) delete box.data();
}

void QtDialogWindow::keepBox(QMessageBox* box) {
  std::erase_if(boxes_, [](const QPointer<QMessageBox>& kept) { return kept.isNull(); });
  boxes_.emplace_back(box);
}

void QtDialogWindow::announce(const Control&, std::u16string_view text) {
  announcer_->announce(ToQString(text));
}

void QtDialogWindow::addControl(const ControlTemplate& entry, const QSize& baseUnits) {
  QWidget* widget = nullptr;
  const QString text = ToQString(entry.text);
  const Qt::FocusPolicy focus = (entry.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
  switch (entry.kind) {
    case ControlClass::kStatic: {
      auto* label = new QLabel(text, this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      label->setFocusPolicy(Qt::NoFocus);
      widget = label;
      break;
    }
    case ControlClass::kEdit: {
      auto* edit = new QLineEdit(text, this);
      edit->setFrame((entry.style & WS_BORDER) != 0);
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
      const unsigned id = entry.id;
      connect(button, &QPushButton::clicked, this,
              [this, id] { owner_.DispatchCommand(id, BN_CLICKED); });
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
      widget = combo;
      break;
    }
  }
  widget->setObjectName(QString::number(entry.id));
  QRect rect = DluToPixels(entry.rect, baseUnits);
  if (entry.kind == ControlClass::kComboBox) {
    // The template's height includes the dropped-down list.
    const int closedHeight = widget->sizeHint().height();
    const int itemHeight = std::max(1, QFontMetrics(font()).height() + 2);
    static_cast<QComboBox*>(widget)->setMaxVisibleItems(
        std::max(1, (rect.height() - closedHeight) / itemHeight));
    rect.setHeight(closedHeight);
  }
  widget->setGeometry(rect);
  controls_.push_back(std::make_unique<QtControl>(entry, widget));
}

namespace {

void SetAccessibleName(QWidget* widget, const QString& name) {
  widget->setAccessibleName(name);
  // The slot box takes the keyboard through its edit field, which a screen reader announces.
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->lineEdit())
    combo->lineEdit()->setAccessibleName(name);
}

}  // namespace

// A label's text, on one line, names the field it stands for; the label becomes that field's
// buddy, which assistive technology reports as its label. No mnemonic is added.
void QtDialogWindow::nameControls() {
  for (const auto& control : controls_) {
    const ControlTemplate& entry = control->entry();
    if (!entry.accessibleName.empty())
      SetAccessibleName(WidgetOf(*control), ToQString(entry.accessibleName));
    if (entry.kind != ControlClass::kStatic || entry.labelFor == 0) continue;
    const Control* field = findControl(entry.labelFor);
    if (field == nullptr) continue;
    auto* label = static_cast<QLabel*>(WidgetOf(*control));
    label->setBuddy(WidgetOf(*field));
    if (field->entry().accessibleName.empty())
      SetAccessibleName(WidgetOf(*field), label->text().simplified());
  }
}

void QtDialogWindow::focusFirstTabStop() {
  for (const auto& control : controls_) {
    if (QWidget* widget = WidgetOf(*control); widget->focusPolicy() == Qt::StrongFocus) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool QtDialogWindow::createWindow(const std::function<bool()>& init) {
  if (init() && !hasEnded()) focusFirstTabStop();
  return true;
}

void QtDialogWindow::setIcon(const IconTag& icon, bool) {
  setWindowIcon(static_cast<const QtIcon&>(icon).icon);
}

int QtDialogWindow::runModal() {
  if (!hasEnded()) {
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
  }
  hide();
  return endResult();
}

void QtDialogWindow::stop() {
  hide();
  if (loop_ != nullptr) loop_->quit();
}

bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || hasEnded()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // An open list, or a box in front, keeps its own keys.
  if (widget == nullptr || widget->window() != this || QApplication::activePopupWidget() != nullptr)
    return false;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr) {
        button->click();
      } else {
        owner_.DispatchCommand(IDOK, BN_CLICKED);
      }
      return true;
    case Qt::Key_Escape:
      owner_.DispatchCommand(IDCANCEL, BN_CLICKED);
      return true;
    default:
      return false;
  }
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  owner_.DispatchCommand(IDCANCEL, BN_CLICKED);
}

void QtDialogWindow::reject() { owner_.DispatchCommand(IDCANCEL, BN_CLICKED); }

void QtDialogWindow::accept() { owner_.DispatchCommand(IDOK, BN_CLICKED); }

std::unique_ptr<DialogWindow> MakeDialogWindow(CDialog& dialog, const DialogTemplate& form,
                                               DialogWindow* parent) {
  return std::make_unique<QtDialogWindow>(dialog, form, static_cast<QtDialogWindow*>(parent));
}

namespace {

// A box that takes its place beside the form as it is first shown, when its size is known and
// before the window system maps it.
class PlacedMessageBox final : public QMessageBox {
  Q_OBJECT

 public:
  PlacedMessageBox(Icon icon, const QString& caption, const QString& text, QWidget* owner,
                   QtDialogWindow* form, unsigned inSight)
      : QMessageBox(icon, caption, text, QMessageBox::Ok, owner), form_(form), inSight_(inSight) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!placed_ && form_ != nullptr) {
      // The client area, as the window system takes it: the frame comes around it.
      const QMargins margins = FrameMargins();
      const ScreenRect frame = placement(margins);
      setGeometry(frame.x + margins.left(), frame.y + margins.top(), width(), height());
      placedFrame_ = frame;
    }
    placed_ = true;
  }

 private:
  // Where the last box still open was put: the window system reports a new box's frame only
  // some time after it is mapped.
  std::optional<ScreenRect> lastOpen() const {
    const auto& boxes = form_->boxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
      const auto* box = qobject_cast<const PlacedMessageBox*>(it->data());
      if (box != nullptr && box != this && box->isVisible() && box->placedFrame_)
        return box->placedFrame_;
    }
    return std::nullopt;
  }

  // The form's own frame stands in for the box's, which the window manager adds only later.
  QMargins FrameMargins() const {
    const QRect frame = form_->frameGeometry();
    const QRect client = form_->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  }

  ScreenRect placement(const QMargins& margins) const {
    BoxPlacement where;
    const QScreen* screen = form_->screen();
    where.screen = ToScreenRect(screen != nullptr ? screen->availableGeometry() : QRect());
    const QRect frame = form_->frameGeometry();
    where.form = ToScreenRect(frame);
    if (const Control* field = inSight_ != 0 ? form_->findControl(inSight_) : nullptr) {
      const QWidget* widget = WidgetOf(*field);
      where.field = ToScreenRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    }
    where.lastOpen = lastOpen();
    where.step = std::max(margins.top(), QFontMetrics(font()).height() + 8);
    const QSize size = this->size().grownBy(margins);
    const ScreenPoint point = PlaceBox(where, size.width(), size.height());
    return {point.x, point.y, size.width(), size.height()};
  }

  QPointer<QtDialogWindow> form_;
  unsigned inSight_;
  bool placed_ = false;
  std::optional<ScreenRect> placedFrame_;
};

}  // namespace

// Each box deletes itself when closed.
void ShowMessageBox(DialogWindow* owner, DialogWindow* keeper, std::u16string_view text,
                    std::u16string_view caption, unsigned type, unsigned inSight) {
  const QMessageBox::Icon icon = (type & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon;
  auto* form = static_cast<QtDialogWindow*>(keeper);
  auto* box = new PlacedMessageBox(icon, ToQString(caption), ToQString(text),
                                   static_cast<QtDialogWindow*>(owner), form, inSight);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The texts are shown as they stand: a quoted field that looks like markup stays text.
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::NonModal);
  box->show();
  box->raise();
  box->activateWindow();
  if (form != nullptr) form->keepBox(box);
}

}  // namespace fw::detail

#include "qt_window.moc"
