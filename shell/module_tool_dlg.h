// The main form: its fields, its command table and the eleven operations.
#pragma once

#include "framework/dialog.h"
#include "linked_io_library.h"
#include "module_operations.h"

class CModuleToolDlg : public fw::CDialog {
 public:
  explicit CModuleToolDlg(fw::CWnd* parent = nullptr);
  ~CModuleToolDlg() override;

  const MessageMap* GetMessageMap() const override;

  void WriteOutput() { operations_.WriteOutput(); }
  void ClearOutput() { operations_.ClearOutput(); }
  void ReadOutput() { operations_.ReadOutput(); }
  void ConfigureWatchdog() { operations_.ConfigureWatchdog(); }
  void GetWatchdogConfig() { operations_.GetWatchdogConfig(); }
  void ResetWatchdog() { operations_.ResetWatchdog(); }
  void RefreshWatchdog() { operations_.RefreshWatchdog(); }
  void ReadPowerOnValue() { operations_.ReadPowerOnValue(); }
  void WritePowerOnValue() { operations_.WritePowerOnValue(); }
  void ReadSafeValue() { operations_.ReadSafeValue(); }
  void WriteSafeValue() { operations_.WriteSafeValue(); }

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;

 private:
  fw::HICON icon_;
  fw::CComboBox slotBox_;
  fw::CEdit totalChannelsBox_;
  fw::CEdit channelBox_;
  fw::CEdit valueBox_;
  iolib::LinkedIoLibrary library_;
  operations::ModuleOperations operations_{*this, library_};
};
