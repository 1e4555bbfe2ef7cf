// The main form: its fields, and a command table that is the operation table.
#pragma once

#include <cstddef>
#include <utility>

#include "framework/dialog.h"
#include "io_library.h"
#include "module_operations.h"

class CModuleToolDlg : public fw::CDialog {
 public:
  // The operations call library; the program's is the linked libzubsdk.
  explicit CModuleToolDlg(iolib::IoLibrary& library = TheLinkedCalls(), fw::CWnd* parent = nullptr);
  ~CModuleToolDlg() override;

  const MessageMap* GetMessageMap() const override;

  static iolib::IoLibrary& TheLinkedCalls();

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;

 private:
  // The handler of row Row of operations::OperationTable().
  template <std::size_t Row>
  void RunOperation();
  template <std::size_t... Rows>
  static const MessageMap* CommandTable(const MessageMap* base, std::index_sequence<Rows...>);

  fw::HICON icon_;
  fw::CComboBox slotBox_;
  fw::CEdit totalChannelsBox_;
  fw::CEdit channelBox_;
  fw::CEdit valueBox_;
  operations::ModuleOperations operations_;
};
