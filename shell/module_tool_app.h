#pragma once

#include "framework/winapp.h"

class CModuleToolApp : public fw::CWinApp {
 public:
  CModuleToolApp() = default;
  ~CModuleToolApp() override = default;

  const MessageMap* GetMessageMap() const override;
  // Runs the main form and ends the program when it closes.
  bool InitInstance() override;
};
