// A form whose data exchange binds a control the template lacks: it cannot run, in any backend.
#pragma once

#include "framework/dialog.h"
#include "resource.h"

class MissingControlDialog : public fw::CDialog {
 public:
  MissingControlDialog() : fw::CDialog(IDD_MAIN) {}

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override { fw::DDX_Control(dx, 4242, box_); }

 private:
  fw::CEdit box_;
};
