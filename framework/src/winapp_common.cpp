// The parts of CWinApp that need no window system; every backend links them.
#include "winapp_common.h"

#include "framework/winapp.h"

namespace fw {

namespace {
CWinApp* theApp = nullptr;
}  // namespace

// The object constructed last is the one AfxGetApp returns. A null name leaves appName_ empty, for
// AfxWinInit to fill.
CWinApp::CWinApp(const char16_t* appName) {
  if (appName != nullptr) appName_ = appName;
  theApp = this;
}

CWinApp::~CWinApp() {
  // Destroying an older object must not unregister a newer one.
  if (theApp == this) theApp = nullptr;
}

CWinApp* AfxGetApp() { return theApp; }

const CCmdTarget::MessageMap* CWinApp::GetMessageMap() const {
  static const MessageMap map = {CCmdTarget::GetMessageMap(), {}};
  return &map;
}

std::optional<int> CWinApp::AnswerWithoutWindow(int, char**) { return std::nullopt; }

bool CWinApp::InitInstance() { return true; }

int CWinApp::ExitInstance() { return 0; }

std::optional<int> detail::AnswerWithoutWindow(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->AnswerWithoutWindow(argc, argv) : std::nullopt;
}

int detail::RunApplication() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  // ExitInstance supplies the exit code here because Run, which otherwise calls it, is skipped.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

}  // namespace fw
