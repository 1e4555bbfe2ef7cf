#include "module_tool_app.h"

#include <cstdio>
#include <string_view>

#include "loaded_library.h"
#include "module_tool_dlg.h"
#include "version.h"

// The one application object, constructed before the framework's main routine.
CModuleToolApp theApp;

const CModuleToolApp::MessageMap* CModuleToolApp::GetMessageMap() const {
  static const MessageMap map = {CWinApp::GetMessageMap(), {}};
  return &map;
}

std::optional<int> CModuleToolApp::AnswerWithoutWindow(int argc, char** argv) {
  // Every other command line is ignored, as the form has always done.
  if (argc != 2 || std::string_view(argv[1]) != "--version") return std::nullopt;
  const auto& v = kProgramVersion;
  std::printf("mz4_ao_poweron_safe %u.%u.%u.%u\n%s", unsigned{v[0]}, unsigned{v[1]}, unsigned{v[2]},
              unsigned{v[3]}, iolib::Describe(iolib::LinkedLibraryFile()).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool CModuleToolApp::InitInstance() {
  SetRegistryKey(u"Local AppWizard-Generated Applications");
  CModuleToolDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // False: no message loop of the framework's; the program ends here.
  return false;
}
