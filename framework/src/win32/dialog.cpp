/*
 * Runs a form modally and fills its controls. DoModal finds the template, creates the native
 * window, lets OnInitDialog load the lists and fields from inside create, and then runs the
 * window's loop until EndDialog sets a result. The window object lives only as long as DoModal
 * runs; the control lookups and text calls go through it, so outside that time they find no
 * control and do nothing.
 */
#include "windows_api.h"
// windows_api.h first
#include <algorithm>

#include "dialog_common.h"
#include "dialog_window.h"
#include "framework/dialog.h"
#include "framework/resource.h"
#include "icons.h"

namespace fw {

namespace {

// Digits only: no locale may change them.
std::u16string Number(unsigned value) {
  std::u16string digits;
  // The body runs once even for zero, which gives "0"; 120 grows from the back as "0", "20",
  // "120".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

void DDX_Control(CDataExchange* dx, unsigned id, CWnd& wrapper) {
  // A wrapper that already has its control is left alone, so a repeated exchange neither searches
  // nor throws.
  if (wrapper.IsAttached()) return;
  detail::Control* control = dx->dialog->FindControl(id);
  if (control == nullptr) throw CException(u"The form has no control " + Number(id) + u".");
  wrapper.Attach(control);
}

// Here, where the window type is complete.
CDialog::CDialog(unsigned templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
  const DialogTemplate* form = detail::FindTemplate(templateId_);
  if (form == nullptr) return -1;
  auto* parentDialog = dynamic_cast<CDialog*>(parent_);
  // A parent that is null, is not a dialog or has no window yet leaves the form without a parent
  // window.
  const HWND parentWindow = parentDialog != nullptr && parentDialog->window_ != nullptr
                                ? parentDialog->window_->handle()
                                : nullptr;
  window_ = std::make_unique<detail::DialogWindow>(*this, *form, parentWindow);
  // Stays -1 when create fails, the same answer as for a missing template. A result given to
  // EndDialog during init is not returned, as runModal is then skipped.
  int result = -1;
  if (window_->create([this] { return OnInitDialog(); })) result = window_->runModal();
  window_.reset();

  detail::ForgetMainWindow(*this);
  return result;
}

void CDialog::EndDialog(int result) {
  if (window_ != nullptr) window_->end(result);
}

bool CDialog::OnInitDialog() {
  // The table serves several forms, so entries of other templates are skipped. One entry with a
  // missing control, a control that is no combo box or a refused item ends the form with -1.
  for (const DialogInitItem& item : ProgramResources().dialogInit) {
    if (item.dialogId != templateId_) continue;
    detail::Control* control = FindControl(item.controlId);
    if (control == nullptr || control->kind() != ControlClass::kComboBox ||
        control->addString(item.text) < 0) {
      EndDialog(-1);
      return false;
    }
  }
  if (!UpdateData(false)) {
    EndDialog(-1);
    return false;
  }
  return true;
}

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  if (window_ == nullptr || window_->handle() == nullptr || icon == nullptr) return;
  SendMessageW(window_->handle(), WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
               reinterpret_cast<LPARAM>(bigIcon ? icon->large : icon->small));
}

detail::Control* CDialog::FindControl(unsigned id) const {
  return window_ != nullptr ? window_->find(id) : nullptr;
}

std::u16string CDialog::WholeItemText(unsigned id) const {
  const detail::Control* control = FindControl(id);
  return control != nullptr ? control->text() : std::u16string();
}

void CDialog::SetItemText(unsigned id, std::u16string_view text) {
  if (detail::Control* control = FindControl(id); control != nullptr) control->setText(text);
}

int CDialog::ShowMessageBox(const CWnd* owner, std::u16string_view text,
                            std::u16string_view caption, unsigned type) {
  HWND ownerWindow = nullptr;
  if (const auto* dialog = dynamic_cast<const CDialog*>(owner);
      dialog != nullptr && dialog->window_ != nullptr) {
    ownerWindow = dialog->window_->handle();
  }
  return detail::RunMessageBox(ownerWindow, text, caption, type);
}

}  // namespace fw
