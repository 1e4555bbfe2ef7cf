#include "windows_api.h"
// windows_api.h first
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "framework/winapp.h"
#include "icons.h"

namespace fw {

namespace {

CWinApp* theApp = nullptr;

// The executable's file name without folder and extension.
std::u16string ExecutableName() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::u16string name = detail::FromWide(path.data(), length);
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos)
    name.erase(0, slash + 1);
  if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
    name.erase(dot);
  return name;
}

::HICON LoadIconAt(unsigned id, int widthMetric, int heightMetric) {
  return static_cast<::HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
  if (appName != nullptr) appName_ = appName;
  theApp = this;
}

CWinApp::~CWinApp() {
  if (theApp == this) theApp = nullptr;
}

CWinApp* AfxGetApp() { return theApp; }

const CCmdTarget::MessageMap* CWinApp::GetMessageMap() const {
  static const MessageMap map = {CCmdTarget::GetMessageMap(), {}};
  return &map;
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(unsigned id) const {
  static std::map<unsigned, std::unique_ptr<IconTag>> loaded;
  if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
  auto tag = std::make_unique<IconTag>();
  tag->large = LoadIconAt(id, SM_CXICON, SM_CYICON);
  tag->small = LoadIconAt(id, SM_CXSMICON, SM_CYSMICON);
  if (tag->large == nullptr || tag->small == nullptr) return nullptr;
  return loaded.emplace(id, std::move(tag)).first->second.get();
}

void AfxWinInit(int&, char**) {
  // The trace lines carry their own CR LF; text mode would make it CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  if (theApp != nullptr && theApp->appName_.empty()) theApp->appName_ = ExecutableName();
}

int AfxWinMain(int& argc, char** argv) {
  AfxWinInit(argc, argv);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

}  // namespace fw
