// The application object and the framework's main routine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/cmdtarget.h"

namespace fw {

class CWnd;
struct LoadedIcon;
using HICON = const LoadedIcon*;

class CWinApp : public CCmdTarget {
 public:
  // A null name: the application is named after its executable file.
  explicit CWinApp(const char16_t* appName = nullptr);
  ~CWinApp() override;

  const MessageMap* GetMessageMap() const override;

  // Called first, with the command line, before any window system is touched: a program that
  // answers it without a window (--version) returns its exit status, and the program ends
  // there, display or none. The framework's own answer is nullopt: go on.
  virtual std::optional<int> AnswerWithoutWindow(int argc, char** argv);

  // Called once after the framework's initialisation; false skips the
  // message loop and goes straight to the exit step.
  virtual bool InitInstance();
  virtual int Run();
  virtual int ExitInstance();

  // Names where settings would live; this framework stores nothing there.
  void SetRegistryKey(std::u16string_view key) { registryKey_ = key; }
  const std::u16string& RegistryKey() const { return registryKey_; }
  const std::u16string& AppName() const { return appName_; }

  // Icons live as long as the process; nothing releases them.
  HICON LoadIcon(unsigned id) const;

  CWnd* m_pMainWnd = nullptr;

 private:
  friend void AfxWinInit(int& argc, char** argv);
  std::u16string appName_;
  std::u16string registryKey_;
};

CWinApp* AfxGetApp();

// Sets up the toolkit and names the application; the first half of AfxWinMain.
void AfxWinInit(int& argc, char** argv);
// The program's main routine: init, InitInstance, then Run or ExitInstance.
int AfxWinMain(int& argc, char** argv);

}  // namespace fw
