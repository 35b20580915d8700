#include "ui/app/AppMain.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <new>
#include <string>

#include "core/AppString.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "framework/SocketInit.h"
#include "logic/app/InstanceRule.h"
#include "resources/StringIds.h"
#include "resources/resource.h"
#include "sys/ResourceModule.h"
#include "sys/SysWrappers.h"
#include "ui/app/FileVersionSource.h"
#include "ui/app/LanguageSelection.h"
#include "ui/app/ProfileSettingsStore.h"
#include "ui/status/DlgMain.h"

namespace {

std::wstring UpperCase(const wchar_t* pszText)
{
    std::wstring text = pszText != nullptr ? pszText : L"";
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

bool Contains(const std::wstring& text, const wchar_t* pszSwitch)
{
    return text.find(pszSwitch) != std::wstring::npos;
}

}  // namespace

CAppMain::CAppMain() = default;
CAppMain::~CAppMain() = default;

bool CAppMain::InitInstance()
{
    SetRegistryKey(L"Vantrel");

    const std::wstring commandLine = UpperCase(m_lpCmdLine);
    if (Contains(commandLine, L"/LOG"))
        XLogSetLevel(1);

    m_hLangDLL = SelectLanguageLibrary();

    const bool bStop = Contains(commandLine, L"/STOP");
    const bool bBulldoze = Contains(commandLine, L"/BULLDOZE");
    if (bStop || bBulldoze) {
        m_bStopMode = 1;
        m_nStopResult = TerminateExistingInstance();
        XLog(1, L"CAppMain::InitInstance, TerminateExistingInstance: 0x%x.", m_nStopResult);
        if (bBulldoze)
            Bulldoze();
        return false;
    }

    // The one instance is decided before anything that takes time: two starts at the same
    // moment must not both get past here.
    if (CInstanceRule(m_instanceSystem).Start() != StartRole::Run)
        return false;

    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);
    // The link control of the update group is not in the 0xFF set.
    INITCOMMONCONTROLSEX iccLink = {sizeof(iccLink), ICC_LINK_CLASS};
    InitCommonControlsEx(&iccLink);
    CWinApp::InitInstance();

    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKET_INIT_FAILED);
        return false;
    }

    static CProfileSettingsStore s_store(*this);
    static CFileVersionSource s_version;
    CSettings::SetStore(&s_store, &s_version);
    if (!CSettings::GetInstance().m_bValid) {
        AfxMessageBox(IDS_INVALID_SETTINGS);
        return false;
    }

    WNDCLASSW wc = {};
    if (!GetClassInfoW(nullptr, L"#32770", &wc)) {
        XLog(3, L"FAILED to GetClassInfo");
        return false;
    }
    wc.lpszClassName = kMainWindowClassName;
    // The program's own module, also with a language library: the windows are made from the
    // library's templates but as the program's, since the library is only mapped as data.
    wc.hInstance = AfxGetInstanceHandle();
    if (RegisterClassW(&wc) == 0) {
        XLog(3, L"FAILED to RegisterClass");
        return false;
    }
    m_hClassModule = wc.hInstance;
    m_bClassRegistered = true;

    // Start-up is outside every window procedure: it catches running out of memory itself.
    CDlgMain* pMain = nullptr;
    try {
        pMain = new CDlgMain();
    } catch (const std::bad_alloc&) {
        XLog(3, L"Invalid pointer.");
        return false;
    }
    m_pMainWnd = pMain;
    if (!pMain->Create(IDD_MAIN, nullptr)) {
        XLog(3, L"Failed to create the main window.");
        m_pMainWnd = nullptr;
        delete pMain;
        return false;
    }
    return true;
}

int CAppMain::ExitInstance()
{
    if (m_hLangDLL != nullptr) {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_hLangDLL);
        m_hLangDLL = nullptr;
    }
    if (m_bClassRegistered)
        UnregisterClassW(kMainWindowClassName, m_hClassModule);
    if (m_bStopMode)
        return static_cast<int>(m_nStopResult);
    return CWinApp::ExitInstance();
}

DWORD CAppMain::TerminateExistingInstance()
{
    return CInstanceRule(m_instanceSystem).Stop();
}

LONG CAppMain::Bulldoze()
{
    const std::wstring key = L"Software\\Vantrel\\" + GetAppName();
    const LONG nResult = DelRegTree(HKEY_CURRENT_USER, key.c_str());
    XLog(1, L"CAppMain::Bulldoze %s.[0x%x]", nResult == 0 ? L"suceeded" : L"failed", nResult);
    return nResult;
}
