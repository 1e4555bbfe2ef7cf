#include "module_tool_dlg.h"

#include "resource.h"

CModuleToolDlg::CModuleToolDlg(fw::CWnd* parent)
    : fw::CDialog(IDD_MAIN, parent), icon_(fw::AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

CModuleToolDlg::~CModuleToolDlg() = default;

const CModuleToolDlg::MessageMap* CModuleToolDlg::GetMessageMap() const {
  using Dlg = CModuleToolDlg;
  static const MessageMapEntry entries[] = {
      fw::OnClicked(IDC_READ_POWERON, &Dlg::ReadPowerOnValue),
      fw::OnClicked(IDC_WRITE_POWERON, &Dlg::WritePowerOnValue),
      fw::OnClicked(IDC_READ_SAFE, &Dlg::ReadSafeValue),
      fw::OnClicked(IDC_WRITE_SAFE, &Dlg::WriteSafeValue),
      fw::OnClicked(IDC_WRITE_AO, &Dlg::WriteOutput),
      fw::OnClicked(IDC_READ_AO, &Dlg::ReadOutput),
      fw::OnClicked(IDC_CLEAR, &Dlg::ClearOutput),
      fw::OnClicked(IDC_CONFIG_WDT, &Dlg::ConfigureWatchdog),
      fw::OnClicked(IDC_GET_WDT_CONFIG, &Dlg::GetWatchdogConfig),
      fw::OnClicked(IDC_RESET_WDT, &Dlg::ResetWatchdog),
      fw::OnClicked(IDC_REFRESH_WDT, &Dlg::RefreshWatchdog),
  };
  static const MessageMap map = {CDialog::GetMessageMap(), entries};
  return &map;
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
