/*
 * Runs a dialog over its Qt window. DoModal finds the template, builds the window, lets
 * OnInitDialog fill it and then stays in the window's loop until EndDialog supplies the result.
 * The window lives only while DoModal runs, so the methods that reach it through window_ test it
 * for null first. Data moves through UpdateData, where DDX_Control ties wrappers to the controls
 * that FindControl returns.
 */
#include "framework/dialog.h"

#include <QApplication>
#include <algorithm>

#include "dialog_common.h"
#include "dialog_window.h"
#include "framework/resource.h"
#include "icons.h"
#include "qt_text.h"

namespace fw {

// A wrapper that is already attached is left alone, so later exchanges change nothing here. The
// exception for an unknown id ends in UpdateData, which turns it into false.
void DDX_Control(CDataExchange* dx, unsigned id, CWnd& wrapper) {
  if (wrapper.IsAttached()) return;
  detail::Control* control = dx->dialog->FindControl(id);
  if (control == nullptr)
    throw CException(u"The form has no control " + detail::ToU16(QString::number(id)) + u".");
  wrapper.Attach(control);
}

// Here, where the window type is complete.
CDialog::CDialog(unsigned templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
  const DialogTemplate* form = detail::FindTemplate(templateId_);
  if (form == nullptr) return -1;
  auto* parentDialog = dynamic_cast<CDialog*>(parent_);
  QWidget* parentWidget = parentDialog != nullptr ? parentDialog->window_.get() : nullptr;
  window_ = std::make_unique<detail::DialogWindow>(*this, *form, parentWidget);

  bool focusFirst = false;
  try {
    focusFirst = OnInitDialog();
  } catch (const CException&) {
    // A failure during set-up becomes the result -1 instead of leaving DoModal as an exception.
    EndDialog(-1);
  }
  if (focusFirst && !window_->ended()) window_->focusFirstTabStop();
  const int result = window_->runModal();
  window_.reset();

  detail::ForgetMainWindow(*this);
  return result;
}

void CDialog::EndDialog(int result) {
  if (window_ != nullptr) window_->end(result);
}

bool CDialog::OnInitDialog() {
  for (const DialogInitItem& item : ProgramResources().dialogInit) {
    if (item.dialogId != templateId_) continue;
    detail::Control* control = FindControl(item.controlId);
    // List items meant for a missing control, or for one that is not a combo box, end the form
    // with -1.
    if (control == nullptr || control->kind() != ControlClass::kComboBox) {
      EndDialog(-1);
      return false;
    }
    control->addString(detail::ToQString(item.text));
  }
  if (!UpdateData(false)) {
    EndDialog(-1);
    return false;
  }
  return true;
}

void CDialog::SetIcon(HICON icon, bool) {
  // Qt keeps one icon with all its sizes for both the large and small slots.
  if (window_ != nullptr && icon != nullptr) window_->setWindowIcon(detail::ToQIcon(icon));
}

detail::Control* CDialog::FindControl(unsigned id) const {
  return window_ != nullptr ? window_->find(id) : nullptr;
}

std::u16string CDialog::WholeItemText(unsigned id) const {
  const detail::Control* control = FindControl(id);
  return control != nullptr ? detail::ToU16(control->text()) : std::u16string();
}

void CDialog::SetItemText(unsigned id, std::u16string_view text) {
  if (detail::Control* control = FindControl(id); control != nullptr) {
    control->setText(detail::ToQString(text));
  }
}

// Returns IDOK as soon as the box is up, before the operator has answered, so the value says
// nothing about a choice.
int CDialog::ShowMessageBox(const CWnd* owner, std::u16string_view text,
                            std::u16string_view caption, unsigned type) {
  QWidget* ownerWidget = nullptr;
  if (const auto* dialog = dynamic_cast<const CDialog*>(owner); dialog != nullptr) {
    ownerWidget = dialog->window_.get();
  }
  QMessageBox* box = detail::ShowMessageBox(ownerWidget, detail::ToQString(text),
                                            detail::ToQString(caption), type);
  // Kept by this dialog's window whichever owner was given, so the box goes when this form goes.
  if (window_ != nullptr) window_->keepBox(box);
  return static_cast<int>(IDOK);
}

}  // namespace fw
