// A dialog built from a form template, run modally.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/dialog_services.h"
#include "framework/exception.h"
#include "framework/winapp.h"
#include "framework/wnd.h"

namespace fw {

namespace detail {
class DialogWindow;
}

class CDialog;

struct CDataExchange {
  CDialog* dialog;
  bool saveAndValidate;
};

// Attaches the wrapper to the control the first time; later calls do nothing.
// Throws CException when the form has no such control.
void DDX_Control(CDataExchange* dx, unsigned id, CWnd& wrapper);

class CDialog : public CWnd, public DialogServices {
 public:
  explicit CDialog(unsigned templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  const MessageMap* GetMessageMap() const override;

  // 1 or 2 as the form ends, -1 when it cannot be created or initialised.
  virtual int DoModal();
  void EndDialog(int result);
  bool UpdateData(bool saveAndValidate = true);
  void SetIcon(HICON icon, bool bigIcon);

  std::u16string ItemText(unsigned id, std::size_t room) const override;
  std::u16string WholeItemText(unsigned id) const override;
  void SetItemText(unsigned id, std::u16string_view text) override;
  int ShowMessageBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
                     unsigned type) override;

  // Runs a command through the tables, reporting any failure that escapes it.
  void DispatchCommand(unsigned id, unsigned code);
  void ReportError(const CException& error);

  detail::Control* FindControl(unsigned id) const;

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  // Adds the template's list items and binds the controls. Returning true
  // gives the focus to the first control of the tab order.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

 private:
  void ShowBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
               unsigned type, unsigned inSight);

  unsigned templateId_;
  CWnd* parent_;
  std::unique_ptr<detail::DialogWindow> window_;
};

}  // namespace fw
