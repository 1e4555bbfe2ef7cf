// CDialog, once for every backend, over the native operations.
#include "framework/dialog.h"

#include <exception>
#include <optional>

#include "framework/decimal_text.h"
#include "framework/program_resources.h"
#include "native.h"

namespace fw {

namespace {

const DialogTemplate* FindTemplate(unsigned id) {
  for (const DialogTemplate& form : ProgramResources().dialogs) {
    if (form.id == id) return &form;
  }
  return nullptr;
}

}  // namespace

void DDX_Control(CDataExchange* dx, unsigned id, CWnd& wrapper) {
  if (wrapper.IsAttached()) return;
  detail::Control* control = dx->dialog->FindControl(id);
  if (control == nullptr) throw CException(u"The form has no control " + DecimalText(id) + u".");
  wrapper.Attach(control);
}

// Here, where the window type is complete.
CDialog::CDialog(unsigned templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

const CCmdTarget::MessageMap* CDialog::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnClicked(IDOK, &CDialog::OnOK),
      OnClicked(IDCANCEL, &CDialog::OnCancel),
  };
  static const MessageMap map = {CWnd::GetMessageMap(), entries};
  return &map;
}

int CDialog::DoModal() {
  const DialogTemplate* form = FindTemplate(templateId_);
  if (form == nullptr) return -1;
  auto* parentDialog = dynamic_cast<CDialog*>(parent_);
  if (parentDialog != nullptr && parentDialog->window_ != nullptr) {
    window_ = parentDialog->window_->makeOwnedWindow(*this, *form);
  } else {
    window_ = detail::TheBackend().makeWindow(*this, *form);
  }
  int result = -1;
  const bool created = window_->createWindow([this] {
    try {
      return OnInitDialog();
    } catch (const CException&) {
      EndDialog(-1);
      return false;
    }
  });
  if (created) result = window_->runModal();
  window_.reset();

  // The main window is gone: the application no longer has one.
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
  }
  return result;
}

void CDialog::EndDialog(int result) {
  if (window_ != nullptr) window_->end(result);
}

bool CDialog::OnInitDialog() {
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

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx{this, saveAndValidate};
  try {
    DoDataExchange(&dx);
  } catch (const CException&) {
    return false;
  }
  return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(static_cast<int>(IDOK));
}

void CDialog::OnCancel() { EndDialog(static_cast<int>(IDCANCEL)); }

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  if (window_ != nullptr && icon != nullptr) window_->setIcon(*icon, bigIcon);
}

detail::Control* CDialog::FindControl(unsigned id) const {
  return window_ != nullptr ? window_->findControl(id) : nullptr;
}

std::u16string CDialog::ItemText(unsigned id, std::size_t room) const {
  return std::u16string(FitRoom(WholeItemText(id), room));
}

std::u16string CDialog::WholeItemText(unsigned id) const {
  const detail::Control* control = FindControl(id);
  return control != nullptr ? control->text() : std::u16string();
}

void CDialog::SetItemText(unsigned id, std::u16string_view text) {
  detail::Control* control = FindControl(id);
  if (control == nullptr) return;
  control->setText(text);
  if (control->entry().announced && !text.empty()) {
    const DialogTemplate* form = FindTemplate(templateId_);
    window_->announce(
        id, form != nullptr ? detail::AnnouncementOf(*form, id, text) : std::u16string(text));
  }
}

int CDialog::ShowMessageBox(const CWnd* owner, std::u16string_view text,
                            std::u16string_view caption, unsigned type) {
  ShowBox(owner, text, caption, type, 0);
  return static_cast<int>(IDOK);
}

void CDialog::ShowBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
                      unsigned type, unsigned inSight) {
  detail::BoxRequest box{std::u16string(text), std::u16string(caption), type, owner != nullptr,
                         inSight};
  // An owned box is its owner's: it blocks that form, comes up beside it and goes with it.
  detail::DialogWindow* keeper = window_.get();
  if (const auto* dialog = dynamic_cast<const CDialog*>(owner);
      dialog != nullptr && dialog->window_ != nullptr) {
    keeper = dialog->window_.get();
  }
  if (keeper != nullptr) {
    keeper->showBox(box);
  } else {
    box.owned = false;
    detail::TheBackend().showBoxWithoutForm(box);
  }
}

void detail::DialogWindow::dispatch(unsigned id, unsigned code) {
  dialog_.DispatchCommand(id, code);
}

bool detail::DialogWindow::pressKey(FormKey key, const Control* focus, bool listOpen) {
  const std::optional<unsigned> command =
      CommandForKey(key, focus != nullptr ? &focus->entry() : nullptr, listOpen);
  if (command) dispatch(*command, BN_CLICKED);
  return command.has_value();
}

void CDialog::DispatchCommand(unsigned id, unsigned code) {
  // The catch-all: a failure that escapes a handler is reported, and the
  // form stays open.
  try {
    OnCmdMsg(id, code);
  } catch (const CException& error) {
    ReportError(error);
  } catch (const std::exception&) {
    ReportError(CException());
  }
}

void CDialog::ReportError(const CException& error) {
  const CWinApp* app = AfxGetApp();
  // A refused field text: the box leaves that field in sight.
  const auto* argument = dynamic_cast<const CInvalidArgException*>(&error);
  ShowBox(this, error.GetErrorMessage(), app != nullptr ? app->AppName() : u"", MB_OK | MB_ICONSTOP,
          argument != nullptr ? argument->Field() : 0);
}

}  // namespace fw
