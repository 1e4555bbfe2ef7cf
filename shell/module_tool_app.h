#pragma once

#include "framework/winapp.h"

class CModuleToolApp : public fw::CWinApp {
 public:
  CModuleToolApp() = default;
  ~CModuleToolApp() override = default;

  const MessageMap* GetMessageMap() const override;
  // --version: the version and the I/O library the program loaded, with no display needed.
  std::optional<int> AnswerWithoutWindow(int argc, char** argv) override;
  // Runs the main form and ends the program when it closes.
  bool InitInstance() override;
};
