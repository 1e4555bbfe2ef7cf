// The parts of CDialog that need no window system; every backend links them.
#include "dialog_common.h"

#include <algorithm>

#include "framework/dialog.h"

namespace fw {

const DialogTemplate* detail::FindTemplate(unsigned id) {
  for (const DialogTemplate& form : ProgramResources().dialogs) {
    if (form.id == id) return &form;
  }
  return nullptr;
}

void detail::ForgetMainWindow(const CWnd& dialog) {
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == &dialog) {
    app->m_pMainWnd = nullptr;
  }
}

// Adds the OK and Cancel buttons to the map inherited from CWnd. Both tables are static because
// the caller receives a pointer to them.
const CCmdTarget::MessageMap* CDialog::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnClicked(IDOK, &CDialog::OnOK),
      OnClicked(IDCANCEL, &CDialog::OnCancel),
  };
  static const MessageMap map = {CWnd::GetMessageMap(), entries};
  return &map;
}

// Only a CException counts as a failed exchange; other exceptions pass on to the caller.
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
  // When the exchange fails, the form stays open with its contents.
  if (UpdateData(true)) EndDialog(static_cast<int>(IDOK));
}

void CDialog::OnCancel() { EndDialog(static_cast<int>(IDCANCEL)); }

std::u16string CDialog::ItemText(unsigned id, std::size_t room) const {
  std::u16string text = WholeItemText(id);
  // One place of the room is held back: room 5 keeps at most 4 UTF-16 units, and room 0 or 1 gives
  // an empty string. The test for zero keeps the unsigned subtraction from wrapping round.
  text.resize(std::min(text.size(), room > 0 ? room - 1 : 0));
  return text;
}

void CDialog::DispatchCommand(unsigned id, unsigned code) {
  // The catch-all: a failure that escapes a handler is reported, and the
  // form stays open.
  try {
    OnCmdMsg(id, code);
  } catch (const CException& error) {
    ReportError(error);
  } catch (const std::exception&) {
    // Exceptions of other kinds are reported with the message of a default CException; their own
    // text is not shown.
    ReportError(CException());
  }
}

void CDialog::ReportError(const CException& error) {
  const CWinApp* app = AfxGetApp();
  ShowMessageBox(this, error.GetErrorMessage(), app != nullptr ? app->AppName() : u"",
                 MB_OK | MB_ICONSTOP);
}

}  // namespace fw
