/*
 * Ties the form's buttons to the operation table and its input fields to member controls. A click
 * goes through the message map to the RunOperation instance for that row, which calls the row's
 * member function on operations_. OnInitDialog sets the icons and starting texts only after the
 * base class has succeeded.
 */
#include "module_tool_dlg.h"

#include "linked_calls.h"
#include "operation_table.h"
#include "resource.h"

CModuleToolDlg::CModuleToolDlg(iolib::IoLibrary& library, fw::CWnd* parent)
    : fw::CDialog(IDD_MAIN, parent),
      icon_(fw::AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      operations_(*this, library) {}

CModuleToolDlg::~CModuleToolDlg() = default;

// Built on first use and shared by every form that takes the default argument.
iolib::IoLibrary& CModuleToolDlg::TheLinkedCalls() {
  static iolib::LinkedCalls library;
  return library;
}

template <std::size_t Row>
void CModuleToolDlg::RunOperation() {
  (operations_.*operations::OperationTable()[Row].run)();
}

template <std::size_t... Rows>
const CModuleToolDlg::MessageMap* CModuleToolDlg::CommandTable(const MessageMap* base,
                                                               std::index_sequence<Rows...>) {
  // The pack expands to one entry per row: row 0 pairs its controlId with RunOperation<0>. Being
  // static, the entries and map are built once and keep the first base passed in.
  static const MessageMapEntry entries[] = {fw::OnClicked(
      operations::OperationTable()[Rows].controlId, &CModuleToolDlg::RunOperation<Rows>)...};
  static const MessageMap map = {base, entries};
  return &map;
}

const CModuleToolDlg::MessageMap* CModuleToolDlg::GetMessageMap() const {
  return CommandTable(CDialog::GetMessageMap(),
                      std::make_index_sequence<operations::kOperationCount>());
}

void CModuleToolDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, IDC_SLOT, slotBox_);
  fw::DDX_Control(dx, IDC_TOTAL_CHANNELS, totalChannelsBox_);
  fw::DDX_Control(dx, IDC_CHANNEL, channelBox_);
  fw::DDX_Control(dx, IDC_AO_VALUE, valueBox_);
}

bool CModuleToolDlg::OnInitDialog() {
  if (!fw::CDialog::OnInitDialog()) return false;
  SetIcon(icon_, true);
  SetIcon(icon_, false);
  for (const InitialText& initial : kInitialTexts) SetItemText(initial.id, initial.text);
  return true;
}
