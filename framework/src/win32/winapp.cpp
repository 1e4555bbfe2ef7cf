/*
 * Supplies the entry routine, message loop and icons of an application on plain Win32. AfxWinMain
 * first lets the application object answer the command line; without an answer it runs AfxWinInit,
 * which gives a nameless application the executable's name, and then RunApplication, which starts
 * Run if InitInstance succeeds.
 */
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
#include "winapp_common.h"

namespace fw {

namespace {

// The executable's file name without folder and extension.
std::u16string ExecutableName() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and the returned length equals the buffer size, so the
    // buffer doubles, from 260 to 520 and on, until the length is smaller.
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::u16string name = detail::FromWide(path.data(), length);
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos)
    name.erase(0, slash + 1);
  // Only the last extension goes: "tool.v2.exe" becomes "tool.v2". A leading dot is kept, so the
  // name cannot become empty here.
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

int CWinApp::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return ExitInstance();
}

HICON CWinApp::LoadIcon(unsigned id) const {
  static std::map<unsigned, std::unique_ptr<IconTag>> loaded;
  if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
  auto tag = std::make_unique<IconTag>();
  tag->large = LoadIconAt(id, SM_CXICON, SM_CYICON);
  tag->small = LoadIconAt(id, SM_CXSMICON, SM_CYSMICON);
  // A failure is not stored, so a later call tries again; a stored tag keeps its address for the
  // life of the program.
  if (tag->large == nullptr || tag->small == nullptr) return nullptr;
  return loaded.emplace(id, std::move(tag)).first->second.get();
}

void AfxWinInit(int&, char**) {
  // The trace lines carry their own CR LF; text mode would make it CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->appName_.empty())
    app->appName_ = ExecutableName();
}

int AfxWinMain(int& argc, char** argv) {
  if (const auto status = detail::AnswerWithoutWindow(argc, argv)) return *status;
  AfxWinInit(argc, argv);
  return detail::RunApplication();
}

}  // namespace fw
