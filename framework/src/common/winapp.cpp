// CWinApp and the framework's main routine, once for every backend, over the native operations.
#include "framework/winapp.h"

#include <map>

#include "native.h"

namespace fw {

namespace {

// The application object registers itself here on construction; if there are several, the last one
// built counts.
CWinApp* theApp = nullptr;

// InitInstance, then Run or ExitInstance; 1 without an application object.
int RunApplication() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  // A false InitInstance skips the message loop, but ExitInstance still runs and gives the exit
  // code.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
  if (appName != nullptr) appName_ = appName;
  theApp = this;
}

CWinApp::~CWinApp() {
  // An object that a later one has replaced must not clear its successor's registration.
  if (theApp == this) theApp = nullptr;
}

CWinApp* AfxGetApp() { return theApp; }

const CCmdTarget::MessageMap* CWinApp::GetMessageMap() const {
  static const MessageMap map = {CCmdTarget::GetMessageMap(), {}};
  return &map;
}

std::optional<int> CWinApp::AnswerWithoutWindow(int, char**) { return std::nullopt; }

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() {
  detail::TheBackend().runMessageLoop();
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(unsigned id) const {
  // Callers keep pointers into this map, which stay valid because a std::map never moves its
  // elements. A failed load is not recorded, so the next call asks the backend again.
  static std::map<unsigned, LoadedIcon> loaded;
  if (auto it = loaded.find(id); it != loaded.end()) return &it->second;
  if (!detail::TheBackend().loadIcon(id)) return nullptr;
  return &loaded.emplace(id, LoadedIcon{id}).first->second;
}

std::u16string detail::ExecutableStem() {
  std::u16string name = TheBackend().executableFileName();
  // Only the last extension goes: "tool.v2.exe" gives "tool.v2". A name whose only dot comes
  // first, such as ".tool", stays whole.
  if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
    name.erase(dot);
  return name;
}

void AfxWinInit(int& argc, char** argv) {
  detail::TheBackend().initToolkit(argc, argv);
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->appName_.empty())
    app->appName_ = detail::ExecutableStem();
}

int AfxWinMain(int& argc, char** argv) {
  // Asked before any call to the backend, so the application can answer and exit even where no
  // window can be shown; neither InitInstance nor ExitInstance runs then.
  if (CWinApp* app = AfxGetApp(); app != nullptr) {
    if (const auto status = app->AnswerWithoutWindow(argc, argv)) return *status;
  }
  if (!detail::TheBackend().canShowWindows(argc, argv)) return 1;
  AfxWinInit(argc, argv);
  return RunApplication();
}

}  // namespace fw
