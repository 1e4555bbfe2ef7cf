#include "module_tool_app.h"

#include "module_tool_dlg.h"

// The one application object, constructed before the framework's main routine.
CModuleToolApp theApp;

const CModuleToolApp::MessageMap* CModuleToolApp::GetMessageMap() const {
  static const MessageMap map = {CWinApp::GetMessageMap(), {}};
  return &map;
}

bool CModuleToolApp::InitInstance() {
  SetRegistryKey(u"Local AppWizard-Generated Applications");
  CModuleToolDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // False: no message loop of the framework's; the program ends here.
  return false;
}
