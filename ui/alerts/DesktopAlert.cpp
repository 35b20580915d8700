#include "ui/alerts/DesktopAlert.h"

#include <algorithm>

#include "core/AppString.h"
#include "core/Log.h"
#include "framework/WinApp.h"
#include "logic/alerts/UserNotificationState.h"
#include "resources/StringIds.h"
#include "resources/resource.h"
#include "sys/DesktopSettings.h"
#include "sys/ResourceModule.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"
#include "ui/alerts/MFCDesktopAlertWndEx.h"

namespace {
constexpr LONG kKindImageSize = 32;

// The main window's command for a click on the link of each kind; 0: none.
UINT LinkCommandOf(AlertKind nKind)
{
    switch (nKind) {
    case AlertIncomingCall:
        return IDC_CALLS_TITLE;
    case AlertSms:
        return IDC_SMS_TITLE;
    case AlertUpdate:
        return IDC_UPDATE_TITLE;
    default:
        return 0;
    }
}
}  // namespace

IAlertPopup* CDesktopAlert::s_pPopup = nullptr;
AlertPoint CDesktopAlert::s_ptLastPos;
CDesktopAlert* CDesktopAlert::s_pInstance = nullptr;

CDesktopAlert& CDesktopAlert::GetInstance()
{
    static CDesktopAlert s_alert;
    return s_alert;
}

CDesktopAlert::CDesktopAlert()
    : m_nAnimationType(CMFCDesktopAlertWnd::SLIDE), m_nAnimationSpeed(45), m_nTransparency(200), m_bSmallCaption(TRUE),
      m_nAutoCloseTime(6), m_alertQueue(*this, s_pPopup, s_ptLastPos)
{
    m_Images.SetImageSize(SIZE{kKindImageSize, kKindImageSize});
    // A strip that fails to load stays empty: popups then show no icon.
    m_Images.Load(IDB_ALERT_IMAGES);
    // One icon per kind for the whole run, rather than a new one for every popup.
    for (int nKind = 0; nKind < kAlertKindCount && nKind < m_Images.GetCount(); ++nKind)
        m_kindIcons[nKind].Reset(m_Images.ExtractIcon(nKind));
    s_pInstance = this;
}

CDesktopAlert::~CDesktopAlert()
{
    m_alertQueue.Shutdown();
    KillBusyTimer();
    s_pInstance = nullptr;
}

void CDesktopAlert::AddAlert(AlertKind nKind, const wchar_t* pszPlainText, const wchar_t* pszLinkText)
{
    m_alertQueue.AddAlert(CDesktopAlertItem(nKind, pszPlainText, pszLinkText));
}

void CDesktopAlert::ShowNext()
{
    m_alertQueue.ShowNext();
}

void CDesktopAlert::OnPopupClosed(POINT ptLastPos)
{
    m_alertQueue.OnPopupClosed(AlertPoint{ptLastPos.x, ptLastPos.y});
}

LRESULT CDesktopAlert::OnClosePopupWindow(WPARAM, LPARAM lParam)
{
    // Only the manager's own popups are ever open, so the open one can be compared as a
    // window without reading anything behind lParam.
    auto* pOpen = static_cast<CMFCDesktopAlertWndEx*>(s_pPopup);
    CMFCDesktopAlertWnd* pOpenWnd = pOpen;
    if (pOpen != nullptr && reinterpret_cast<LPARAM>(pOpenWnd) == lParam)
        GetInstance().OnPopupClosed(pOpen->GetLastPos());
    return 0;
}

void CDesktopAlert::Shutdown()
{
    CDesktopAlert& alerts = GetInstance();
    alerts.m_alertQueue.Shutdown();
    alerts.KillBusyTimer();
}

bool CDesktopAlert::MayShowPopup()
{
    // While the retry timer runs, the shell is asked at its tick only: a flood of router
    // events while the user is busy costs no question to the shell each.
    if (m_nBusyTimer != 0)
        return false;
    return AlertsMayOpen(static_cast<UserNotificationState>(CDesktopSettings::s_pfnNotificationState()));
}

void CDesktopAlert::ShowLater()
{
    if (m_nBusyTimer == 0)
        m_nBusyTimer = ::SetTimer(nullptr, 0, m_nBusyCheckMs, &CDesktopAlert::OnBusyTimer);
}

void CALLBACK CDesktopAlert::OnBusyTimer(HWND, UINT, UINT_PTR nIdEvent, DWORD)
{
    ::KillTimer(nullptr, nIdEvent);
    if (s_pInstance == nullptr || s_pInstance->m_nBusyTimer != nIdEvent)
        return;
    s_pInstance->m_nBusyTimer = 0;
    // Still busy: ShowNext asks for the next try.
    s_pInstance->ShowNext();
}

void CDesktopAlert::KillBusyTimer()
{
    if (m_nBusyTimer != 0)
        ::KillTimer(nullptr, m_nBusyTimer);
    m_nBusyTimer = 0;
}

UINT CDesktopAlert::ShowSeconds() const
{
    uint32_t nUserSeconds = 0;
    // Windows' own default is 5 s, so the 6 s stay where the system cannot tell.
    if (!CDesktopSettings::s_pfnMessageDuration(&nUserSeconds))
        nUserSeconds = 0;
    return std::max<UINT>(m_nAutoCloseTime, nUserSeconds);
}

void CDesktopAlert::OnPopupGone(const CMFCDesktopAlertWndEx* pPopup)
{
    if (s_pInstance != nullptr)
        s_pInstance->m_alertQueue.OnPopupGone(pPopup);
}

HICON CDesktopAlert::SmallAppIcon(UINT nDpi)
{
    const int cx = GetSystemMetricsForDpi(SM_CXSMICON, nDpi);
    const int cy = GetSystemMetricsForDpi(SM_CYSMICON, nDpi);
    for (const auto& entry : m_smallIcons) {
        if (entry.first == cx)
            return entry.second.Get();
    }
    XIcon icon(static_cast<HICON>(
        LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
    if (!icon)
        return nullptr;
    m_smallIcons.emplace_back(cx, std::move(icon));
    return m_smallIcons.back().second.Get();
}

IAlertPopup* CDesktopAlert::ShowAlert(const CDesktopAlertItem& item, AlertPoint ptPos)
{
    auto* pPopup = new CMFCDesktopAlertWndEx();
    pPopup->SetAnimationType(m_nAnimationType);
    pPopup->SetAnimationSpeed(m_nAnimationSpeed);
    pPopup->SetTransparency(m_nTransparency);
    pPopup->SetSmallCaption(m_bSmallCaption != FALSE);
    pPopup->SetAutoCloseTime(ShowSeconds() * 1000);

    CMFCDesktopAlertWndInfo info;
    info.m_hIcon = m_kindIcons[item.m_nKind].Get();
    info.m_strText = item.m_strPlainText;
    info.m_strURL = item.m_strLinkText;
    info.m_nURLCmdID = LinkCommandOf(item.m_nKind);

    CWinApp* pApp = AfxGetApp();
    if (!pPopup->Create(pApp != nullptr ? pApp->m_pMainWnd : nullptr, info, nullptr, POINT{ptPos.x, ptPos.y})) {
        XLog(2, L"CDesktopAlert::ShowAlert, CMFCDesktopAlertWnd::Create: NOK, %d.", GetLastError());
        delete pPopup;
        return nullptr;
    }
    pPopup->SetIcon(SmallAppIcon(GetDpiForWindow(pPopup->m_hWnd)), false);
    // The title also heads the window's name, which a screen reader reads with the texts.
    pPopup->SetTitle(AppString(IDS_APP_TITLE));
    pPopup->SetLinkActionName(AppString(IDS_ALERT_LINK_ACTION));
    return pPopup;
}
