#include "ui/status/DlgMain.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <windowsx.h>

#include <utility>

#include "core/AppString.h"
#include "core/Log.h"
#include "core/PlainText.h"
#include "core/Settings.h"
#include "framework/Accessible.h"
#include "framework/ClientDC.h"
#include "framework/MFCDesktopAlertWnd.h"
#include "framework/MessageBox.h"
#include "framework/ModalLoop.h"
#include "link/LinkDriver.h"
#include "logic/alerts/EventReport.h"
#include "logic/alerts/MissedCall.h"
#include "logic/alerts/SmsMessage.h"
#include "logic/status/ControlPointer.h"
#include "logic/status/DialogLayout.h"
#include "logic/status/StatusView.h"
#include "logic/status/TrayInput.h"
#include "logic/status/WindowMetrics.h"
#include "resources/StringIds.h"
#include "resources/resource.h"
#include "sys/DesktopSettings.h"
#include "sys/ResourceModule.h"
#include "ui/alerts/DesktopAlert.h"
#include "ui/app/DlgAbout.h"
#include "ui/update/Administrator.h"
#include "ui/update/DlgUpdater.h"

namespace {

constexpr UINT kTimerPeriodMs = 4096;
// The group titles' red-orange.
constexpr COLORREF kTitleColour = RGB(255, 69, 0);

constexpr int kGroupTitleIds[] = {IDC_SMS_TITLE, IDC_CALLS_TITLE, IDC_STATUS_TITLE, IDC_UPDATE_TITLE};

// The controls that show only an image: a screen reader reads their tooltips' texts.
constexpr int kIconOnlyIds[] = {IDC_SMS_PREV, IDC_SMS_NEXT, IDC_SMS_ICON, IDC_CALLS_ICON, IDC_SIGNAL_ICON};

bool IsGroupTitle(int nId)
{
    for (int nTitle : kGroupTitleIds)
        if (nId == nTitle)
            return true;
    return false;
}

// The router's pages show normally; an update offer's address and page with SW_SHOW.
void OpenAddress(const std::wstring& strAddress, int nShow = SW_SHOWNORMAL)
{
    ShellExecuteW(nullptr, L"open", strAddress.c_str(), nullptr, nullptr, nShow);
}

}  // namespace

CDlgMain::CDlgMain() : CDialog(IDD_MAIN), m_sockClient(this), m_dlgBase(this)
{
    m_hAppIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDI_APP));
    m_nTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
}

CDlgMain::~CDlgMain() = default;

void CDlgMain::DoDataExchange()
{
    DDX_Control(IDC_SMS_TITLE, m_lblSmsTitle);
    DDX_Control(IDC_CALLS_TITLE, m_lblMissedCallsTitle);
    DDX_Control(IDC_STATUS_TITLE, m_lblStatusTitle);
    DDX_Control(IDC_STATUS_LINE, m_lblStatusLine);
    DDX_Control(IDC_SIGNAL_ICON, m_icoSignal);
    DDX_Control(IDC_USERS, m_lblUsers);
    DDX_Control(IDC_TECHNOLOGY, m_lblTechnology);
    DDX_Control(IDC_NO_CONNECTION, m_lblNoConnection);
    DDX_Control(IDC_UPDATE_TITLE, m_lblUpdateTitle);
    DDX_Control(IDC_CALLS_LIST, m_lstMissedCalls);
}

BOOL CDlgMain::OnInitDialog()
{
    CDialog::OnInitDialog();

    CMenu systemMenu = GetSystemMenu(false);
    const std::wstring strAbout = AppString(IDS_ABOUT_MENU_ITEM);
    if (systemMenu.m_hMenu != nullptr && !strAbout.empty()) {
        systemMenu.AppendMenu(MF_SEPARATOR);
        systemMenu.AppendMenu(MF_STRING, IDM_ABOUTBOX, strAbout.c_str());
    }

    SetIcon(m_hAppIcon, true);
    SetIcon(m_hAppIcon, false);

    RECT rcWindow;
    GetWindowRect(&rcWindow);
    CDlgBase::PlaceWindow(m_hWnd, rcWindow.bottom - rcWindow.top);

    EnableToolTips(true);
    m_toolTip.Create(this);

    m_notifyIcon.Create(this);
    ScaleImages(CDlgBase::WindowDpi(m_hWnd));
    m_bHighContrast = CDesktopSettings::IsHighContrast();
    for (int nId : kIconOnlyIds)
        XSetAccessibleName(GetDlgItem(nId), ROLE_SYSTEM_GRAPHIC, [this, nId] { return AccessibleNameOf(nId); });

    m_lstMissedCalls.ShowScrollBar(SB_VERT, true);
    m_lstMissedCalls.SetExtendedStyle(m_lstMissedCalls.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const MissedCallColumns columns = MissedCallColumnsAt(m_shown.images.Dpi());
    m_lstMissedCalls.InsertColumn(0, AppString(IDS_CALLER_COLUMN).c_str(), LVCFMT_LEFT, columns.nCaller);
    m_lstMissedCalls.InsertColumn(1, AppString(IDS_DATE_COLUMN).c_str(), LVCFMT_LEFT, columns.nDate);

    SetDlgItemText(IDC_CALLS_COUNTER, L"");
    SetDlgItemText(IDC_STATUS_TITLE, AppString(IDS_DEVICE_STATUS).c_str());
    SetDlgItemText(IDC_NO_CONNECTION, AppString(IDS_NO_CONNECTION).c_str());
    m_shown.strNoConnection = m_lblNoConnection.GetWindowText();

    RefreshDisplay();

    m_nTimerId = SetTimer(IDT_CONNECT, kTimerPeriodMs);
    // No focus for the hidden window: in the read-only SMS box the caret would blink twice a
    // second for the whole run. Activation gives the focus once the window shows.
    return FALSE;
}

// A refresh sets only what differs from what it last put into a control: one that changes
// nothing makes no call to the window system at all (under Wine even asking a control for
// its text or style is a round trip to the server), so a burst of unchanged status messages
// costs next to nothing.
void CDlgMain::ShowControl(int nId, bool bShow)
{
    auto it = m_shown.visible.find(nId);
    if (it != m_shown.visible.end() && it->second == bShow)
        return;
    HWND hItem = GetDlgItem(nId);
    if (hItem != nullptr)
        ::ShowWindow(hItem, bShow ? SW_SHOW : SW_HIDE);
    m_shown.visible[nId] = bShow;
}

void CDlgMain::SetControlText(int nId, const std::wstring& strText)
{
    auto it = m_shown.texts.find(nId);
    if (it != m_shown.texts.end() && it->second == strText)
        return;
    SetDlgItemText(nId, strText.c_str());
    m_shown.texts[nId] = strText;
}

HICON CDlgMain::SignalIcon(uint32_t nId)
{
    // From the current resource module, at the window's DPI, once each.
    return m_shown.images.Get(nId);
}

void CDlgMain::ScaleImages(UINT nDpi)
{
    // A label does not own its image: the old set goes once the labels show the new one.
    CLabelImages old = std::exchange(m_shown.images, CLabelImages(nDpi));
    for (const TemplateImage& image : s_templateImages)
        ::SendDlgItemMessageW(m_hWnd, image.nControlId, STM_SETICON,
                              reinterpret_cast<WPARAM>(m_shown.images.Get(image.nIconId)), 0);
    if (m_shown.wantedSignalIcon)
        m_shown.wantedSignalIcon = SignalIcon(old.IdOf(*m_shown.wantedSignalIcon));
    ShowDeferredChanges();
}

MissedCallColumns CDlgMain::MissedCallColumnsAt(UINT nDpi)
{
    // Measured as when the window was made: with the vertical scroll bar shown (the list
    // hides it again while its rows fit).
    m_lstMissedCalls.ShowScrollBar(SB_VERT, true);
    RECT rcList = {};
    m_lstMissedCalls.GetClientRect(&rcList);
    return MissedCallColumnWidths(rcList.right - rcList.left, nDpi);
}

void CDlgMain::OnDpiChanged(UINT nDpi, const RECT& rcSuggested)
{
    if (nDpi == 0)
        nDpi = kBaseDpi;
    // The dialog manager scales the controls from where they stand: the groups go back to
    // the template's arrangement for it, and are measured and arranged again afterwards.
    m_dlgBase.RestoreMeasuredPlaces();
    Default();
    SetWindowPos(nullptr, 0, 0, rcSuggested.right - rcSuggested.left, rcSuggested.bottom - rcSuggested.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The headings' semibold font and wrap width at the new DPI, before the groups are measured.
    for (CStaticBold* pTitle : {&m_lblSmsTitle, &m_lblMissedCallsTitle, &m_lblStatusTitle, &m_lblUpdateTitle})
        pTitle->OnDpiChanged(nDpi);
    m_dlgBase.OnDpiChanged(nDpi);
    const MissedCallColumns columns = MissedCallColumnsAt(nDpi);
    m_lstMissedCalls.SetColumnWidth(0, columns.nCaller);
    m_lstMissedCalls.SetColumnWidth(1, columns.nDate);
    m_notifyIcon.SetDpi(nDpi);
    ScaleImages(nDpi);
    // The layout has shown whole groups again; the refresh sorts out the device status.
    m_shown.visible.clear();
    RefreshDisplay();
}

void CDlgMain::RefreshDisplay()
{
    SetControlText(IDC_SMS_COUNTER, m_smsList.GetCounterText());
    const CSmsMessage* pCurrent = m_smsList.m_pCurrent;
    SetControlText(IDC_SMS_SENDER, pCurrent != nullptr ? pCurrent->GetSenderText() : std::wstring());
    SetControlText(IDC_SMS_TIME, pCurrent != nullptr ? pCurrent->GetReceivedText() : std::wstring());
    // The body keeps its line breaks; the edit box breaks lines only at CR LF.
    SetControlText(IDC_SMS_TEXT, pCurrent != nullptr ? EditBoxLineBreaks(pCurrent->GetMessageText()) : std::wstring());

    const CStatusView view = ComposeStatusView(m_status, m_bUnseenEvents != 0, m_shown.strNoConnection);
    ShowControl(IDC_NO_CONNECTION, !view.bLinkUp);
    for (int nId : {IDC_STATUS_LINE, IDC_SIGNAL_ICON, IDC_TECHNOLOGY, IDC_USERS})
        ShowControl(nId, view.bLinkUp);
    if (view.bLinkUp) {
        SetControlText(IDC_STATUS_LINE, view.strStatusLine);
        SetControlText(IDC_TECHNOLOGY, view.strTechnology);
        m_shown.wantedSignalIcon = SignalIcon(view.nSignalIconId);
        SetControlText(IDC_USERS, view.strUsers);
    }

    m_notifyIcon.SetText(view.strTrayTip.c_str());
    m_notifyIcon.Show(view.nTrayIconId);

    // An image label takes a few hundred microseconds to change and the shell milliseconds:
    // a burst of status messages shows its last state once, right after it.
    PostDeferredChanges();
}

void CDlgMain::PostDeferredChanges()
{
    const bool bSignalChanged = m_shown.wantedSignalIcon && m_shown.wantedSignalIcon != m_shown.shownSignalIcon;
    const bool bWork =
        bSignalChanged || m_notifyIcon.NeedsFlush() || m_shown.receiveErrorText.has_value() || m_shown.bEventsToShow;
    if (!bWork)
        return;
    m_shown.pacer.OnChange(GetTickCount64());
    if (!m_shown.bChangesPosted)
        m_shown.bChangesPosted = PostMessage(WM_APP_SHOW_CHANGES);
}

void CDlgMain::OnShowChanges()
{
    // A message behind this one is most likely the next part of the burst: the changes wait
    // for it, and are shown once, after the burst.
    const bool bMessagesWaiting = (HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) != 0;
    if (!m_shown.pacer.ShowNow(bMessagesWaiting, GetTickCount64())) {
        m_shown.bChangesPosted = PostMessage(WM_APP_SHOW_CHANGES);
        if (m_shown.bChangesPosted)
            return;
    }
    ShowDeferredChanges();
}

void CDlgMain::ShowDeferredChanges()
{
    // What the refresh below leaves to show is shown right after it, with no second turn.
    m_shown.bChangesPosted = true;
    ShowDeferredEvents();
    if (m_shown.wantedSignalIcon && m_shown.wantedSignalIcon != m_shown.shownSignalIcon) {
        m_icoSignal.SetIcon(*m_shown.wantedSignalIcon);
        m_shown.shownSignalIcon = m_shown.wantedSignalIcon;
    }
    m_shown.bChangesPosted = false;
    m_notifyIcon.Flush();
    // Shown: also what the events' refresh above marked, so that the next burst is paced
    // from its own first change.
    m_shown.pacer.OnShown();
    // The boxes run message loops, in which the link and the refreshes go on.
    if (m_shown.receiveErrorText && !m_shown.bReceiveErrorBoxOpen) {
        const std::wstring strText = std::move(*m_shown.receiveErrorText);
        m_shown.receiveErrorText.reset();
        m_shown.bReceiveErrorBoxOpen = true;
        AfxMessageBox(strText.c_str(), MB_OK);
        m_shown.bReceiveErrorBoxOpen = false;
    }
}

void CDlgMain::ShowDeferredEvents()
{
    if (!std::exchange(m_shown.bEventsToShow, false))
        return;
    m_events.StoreIds();
    ShowMissedCallRows();
    RefreshDisplay();
}

void CDlgMain::OnEventAccepted()
{
    m_bUnseenEvents = 1;
    m_shown.bEventsToShow = true;
    PostDeferredChanges();
}

void CDlgMain::ShowMissedCallRows()
{
    const CMissedCallRowChange change = PlanMissedCallRows(m_shown.missedCallRows, m_lstMissedCalls.GetItemCount(),
                                                           m_missedCallList.m_nAdded, m_missedCallList.m_nCount);
    m_shown.missedCallRows = change.shown;
    if (!change.bDeleteAll && change.nDeleteTop == 0 && change.nAppend == 0)
        return;
    // One change of the rows, drawn and counted once when it is done: every row that goes
    // or comes would otherwise report its selection and redraw the list.
    m_shown.bChangingRows = true;
    ::SendMessageW(m_lstMissedCalls.m_hWnd, WM_SETREDRAW, FALSE, 0);
    if (change.bDeleteAll)
        m_lstMissedCalls.DeleteAllItems();
    for (int32_t i = 0; i < change.nDeleteTop; ++i)
        m_lstMissedCalls.DeleteItem(0);
    // The newest nAppend records, oldest first, each a row at the bottom.
    const CMissedCall* pCall = m_missedCallList.m_pNewest;
    for (int32_t i = 1; i < change.nAppend && pCall != nullptr; ++i)
        pCall = pCall->m_pOlder;
    int nLast = -1;
    for (; change.nAppend > 0 && pCall != nullptr; pCall = pCall->m_pNewer) {
        const int nItem = m_lstMissedCalls.InsertItem(m_lstMissedCalls.GetItemCount(), pCall->GetCallerText().c_str());
        // A row that cannot be inserted is missing; the next showing starts the rows again.
        if (nItem >= 0) {
            m_lstMissedCalls.SetItemText(nItem, 1, pCall->GetTimeText().c_str());
            nLast = nItem;
        }
    }
    // The newest row, the only one selected, scrolled into view; the selection change
    // updates the counter, which rows that went change too.
    if (nLast >= 0)
        m_lstMissedCalls.SetItemState(nLast, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SendMessageW(m_lstMissedCalls.m_hWnd, WM_SETREDRAW, TRUE, 0);
    if (nLast >= 0)
        m_lstMissedCalls.EnsureVisible(nLast, false);
    ::InvalidateRect(m_lstMissedCalls.m_hWnd, nullptr, TRUE);
    m_shown.bChangingRows = false;
    OnMissedCallItemChanged();
}

void CDlgMain::ShowStatusWindow()
{
    // Whatever a burst left to show later is shown now.
    ShowDeferredEvents();
    uint32_t nMask = kLayoutMaskDeviceStatus;
    if (m_smsList.m_nCount > 0)
        nMask |= kLayoutMaskSms;
    if (m_missedCallList.m_nCount > 0)
        nMask |= kLayoutMaskMissedCalls;
    if (m_offer.IsSectionShown())
        nMask |= kLayoutMaskUpgrade;
    m_dlgBase.UpdateLayout(nMask);
    // The layout has shown the device-status group whole; the refresh sorts it out again.
    m_shown.visible.clear();
    RefreshDisplay();
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

void CDlgMain::ConnectIfNeeded()
{
    const CSettings& settings = CSettings::GetInstance();
    ::ConnectIfNeeded(m_sockClient, settings.m_strIpAddress, settings.m_nPort, *this);
}

void CDlgMain::SetRouterConnected(bool bConnected)
{
    if (bConnected) {
        m_status.m_bConnected = 1;
    } else {
        m_status.Reset();
        m_offer.OnLinkLost();
    }
    RefreshDisplay();
}

void CDlgMain::ReportReceiveError(const std::wstring& strText)
{
    if (m_shown.bReceiveErrorBoxOpen || m_shown.receiveErrorText)
        return;
    m_shown.receiveErrorText = strText;
    PostDeferredChanges();
}

void CDlgMain::SetConnectionState(int32_t nState)
{
    StoreConnectionState(m_status, nState);
    RefreshDisplay();
}

void CDlgMain::SetSignalStrength(int32_t nLevel)
{
    StoreSignalStrength(m_status, nLevel);
    RefreshDisplay();
}

void CDlgMain::SetRegistrationState(int32_t nCS, int32_t nPS, int32_t nTechnology, const std::wstring& strOperator)
{
    StoreRegistrationState(m_status, nCS, nPS, nTechnology, strOperator);
    RefreshDisplay();
}

void CDlgMain::SetConnectedUsersCount(int32_t nKind, int32_t nCount)
{
    StoreConnectedUsersCount(m_status, nKind, nCount);
    RefreshDisplay();
}

// SMS and missed calls carry ids: one already held in this run leaves no trace, one not
// above the stored id is only logged. Incoming calls and error reports always pop up. A
// flood of them costs the window nothing per message: the lists, the popups' queues and the
// log take each one, and the window shows the outcome after the burst.
void CDlgMain::ProcessReceivedSmsMessage(const uint8_t* pMessage, uint32_t nLength)
{
    if (m_events.OnSms(pMessage, nLength) == EventVerdict::Accept)
        OnEventAccepted();
}

void CDlgMain::ReportCall(const std::wstring& strCaller)
{
    m_events.OnIncomingCall(strCaller);
}

void CDlgMain::ProcessMissedCallMessage(const uint8_t* pMessage, uint32_t nLength)
{
    if (m_events.OnMissedCall(pMessage, nLength) == EventVerdict::Accept)
        OnEventAccepted();
}

void CDlgMain::ReportError(const std::wstring& strText)
{
    m_events.OnError(strText);
}

void CDlgMain::AddAlert(const CDesktopAlertItem& item)
{
    CDesktopAlert::GetInstance().AddAlert(item.m_nKind, item.m_strPlainText.c_str(), item.m_strLinkText.c_str());
}

void CDlgMain::OnMissedCallItemChanged()
{
    if (m_shown.bChangingRows)
        return;
    const int nRows = m_lstMissedCalls.GetItemCount();
    const int nSelected = m_lstMissedCalls.GetNextItem(-1, LVNI_SELECTED);
    SetDlgItemText(IDC_CALLS_COUNTER, MissedCallCounterText(nRows, nSelected).c_str());
}
void CDlgMain::ReportLiveUpdateStatus(int32_t nStatus)
{
    ApplyUpdateReport(m_offer.OnLiveUpdateStatus(nStatus));
}

void CDlgMain::ReportSoftwareRequired(const std::wstring& strVersion, const std::wstring& strUrl)
{
    ApplyUpdateReport(m_offer.OnSoftwareRequired(strVersion, strUrl));
}

void CDlgMain::ApplyUpdateReport(const CUpdateReport& report)
{
    if (report.bSetUnseenEvents)
        m_bUnseenEvents = 1;
    // The link's text is the offer's state, kept in m_offer; the control shows it.
    if (report.strLinkText)
        SetDlgItemText(IDC_UPDATE_LINK, report.strLinkText->c_str());
    if (report.alert)
        AddAlert(*report.alert);
    RefreshDisplay();
}

void CDlgMain::OnUpgradeLink()
{
    CUpgradeAction action = m_offer.OnUpgradeLink(&IsAdministrator);
    if (action.bClearUnseenEvents) {
        m_bUnseenEvents = 0;
        RefreshDisplay();
    }
    if (action.nStep == UpgradeStep::AskAdministrator)
        action = m_offer.OnAdministratorAnswer(AfxMessageBox(IDS_NOT_ADMINISTRATOR_QUESTION, MB_YESNO) == IDYES);
    switch (action.nStep) {
    case UpgradeStep::OpenUpgradePage:
    case UpgradeStep::OpenInBrowser:
        OpenAddress(action.strUrl, SW_SHOW);
        break;
    case UpgradeStep::RunUpdater: {
        CDlgUpdater& updater = CDlgUpdater::GetInstance();
        updater.SetUrl(action.strUrl);
        // The updater is modal, but an update popup's link still reaches this window.
        if (updater.m_hWnd != nullptr && ::IsWindow(updater.m_hWnd)) {
            updater.ShowWindow(SW_SHOW);
            updater.SetForegroundWindow();
        } else {
            updater.DoModal();
        }
        break;
    }
    default:
        break;
    }
}

LRESULT CDlgMain::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg) {
    case WM_APP_TRAY_NOTIFY:
        OnTrayNotify(wParam, lParam);
        return 0;
    case WM_SETTINGCHANGE:
        OnSettingChange(wParam, lParam);
        return CDialog::WindowProc(nMsg, wParam, lParam);
    case WM_SYSCOLORCHANGE:
        ApplyContrast();
        // The common controls follow the colours only when their parent tells them.
        for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
            ::SendMessageW(hChild, WM_SYSCOLORCHANGE, 0, 0);
        return CDialog::WindowProc(nMsg, wParam, lParam);
    case WM_DISPLAYCHANGE:
        m_dlgBase.OnWorkAreaChanged();
        return CDialog::WindowProc(nMsg, wParam, lParam);
    case WM_APP_SHOW_STATUS:
        ShowStatusWindow();
        return 0;
    case WM_APP_STOP:
        AfxRequestStop(this);
        return 0;
    case WM_APP_SHOW_CHANGES:
        OnShowChanges();
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        break;
    }
    if (nMsg == m_nTaskbarCreated && m_nTaskbarCreated != 0) {
        m_notifyIcon.OnTaskbarCreated();
        PostDeferredChanges();
        return 0;
    }
    if (nMsg == AFX_WM_ON_CLOSEPOPUPWINDOW)
        return OnClosePopupWindow(wParam, lParam);
    return CDialog::WindowProc(nMsg, wParam, lParam);
}

bool CDlgMain::PreTranslateMessage(MSG& msg)
{
    if (m_toolTip.m_hWnd != nullptr)
        m_toolTip.RelayEvent(&msg);
    return CDialog::PreTranslateMessage(msg);
}

bool CDlgMain::OnCommand(UINT nId, UINT nCode, HWND hControl)
{
    // A double click on a label or icon sends a click and then STN_DBLCLK with the same id:
    // the page opens once, on the click.
    if (hControl != nullptr && nCode != STN_CLICKED)
        return CDialog::OnCommand(nId, nCode, hControl);
    const CSettings& settings = CSettings::GetInstance();
    switch (nId) {
    case IDC_SMS_TITLE:
    case IDC_SMS_ICON:
        OpenAddress(settings.m_strSmsInboxUrl);
        m_bUnseenEvents = 0;
        RefreshDisplay();
        return true;
    case IDC_CALLS_TITLE:
    case IDC_CALLS_ICON:
        OpenAddress(settings.m_strMissedCallsUrl);
        m_bUnseenEvents = 0;
        RefreshDisplay();
        return true;
    case IDC_STATUS_TITLE:
        OpenAddress(settings.m_strOverviewUrl);
        return true;
    case IDC_UPDATE_TITLE:
        OnUpgradeLink();
        return true;
    case IDC_SMS_PREV:
        OnPreviousSms();
        return true;
    case IDC_SMS_NEXT:
        OnNextSms();
        return true;
    default:
        return CDialog::OnCommand(nId, nCode, hControl);
    }
}

void CDlgMain::OnPreviousSms()
{
    m_smsList.MoveToNewer();
    RefreshDisplay();
}

void CDlgMain::OnNextSms()
{
    m_smsList.MoveToOlder();
    RefreshDisplay();
}

bool CDlgMain::OnNotify(NMHDR* pHeader, LRESULT* pResult)
{
    if (pHeader->idFrom == IDC_CALLS_LIST && pHeader->code == LVN_ITEMCHANGED) {
        OnMissedCallItemChanged();
        *pResult = 0;
        return true;
    }
    if (pHeader->idFrom == IDC_UPDATE_LINK && pHeader->code == NM_CLICK) {
        OnUpgradeLink();
        *pResult = 0;
        return true;
    }
    return CDialog::OnNotify(pHeader, pResult);
}

LRESULT CDlgMain::OnClosePopupWindow(WPARAM wParam, LPARAM lParam)
{
    return CDesktopAlert::OnClosePopupWindow(wParam, lParam);
}

ControlFacts CDlgMain::CursorFacts(HWND hControl, int nId) const
{
    ControlFacts facts;
    switch (nId) {
    case IDC_SMS_SENDER:
    case IDC_SMS_TIME: {
        const int nLength = ::GetWindowTextLengthW(hControl);
        facts.strText.resize(static_cast<size_t>(nLength) + 1);
        facts.strText.resize(static_cast<size_t>(::GetWindowTextW(hControl, facts.strText.data(), nLength + 1)));
        RECT rc = {};
        ::GetWindowRect(hControl, &rc);
        CClientDC dc(hControl);
        SIZE size = {};
        if (dc.Get() != nullptr && dc.Select(reinterpret_cast<HFONT>(::SendMessageW(hControl, WM_GETFONT, 0, 0))) &&
            ::GetTextExtentPoint32W(dc.Get(), facts.strText.c_str(), static_cast<int>(facts.strText.size()), &size))
            facts.bTextCut = size.cx > rc.right - rc.left;
        break;
    }
    case IDC_SIGNAL_ICON:
        facts.strSignalText = m_status.GetSignalText();
        break;
    case IDC_UPDATE_TITLE:
    case IDC_UPDATE_LINK:
        facts.bUpdateOffered = m_offer.ShowsHandCursor();
        facts.strUpdateTip = m_offer.GetTooltipText();
        break;
    default:
        break;
    }
    return facts;
}

BOOL CDlgMain::OnSetCursor(HWND hWnd, UINT nHitTest, UINT nMouseMsg)
{
    if (hWnd == nullptr || hWnd == m_hWnd || m_toolTip.m_hWnd == nullptr)
        return CDialog::OnSetCursor(hWnd, nHitTest, nMouseMsg);
    const int nId = ::GetDlgCtrlID(hWnd);
    const ControlPointer pointer = PointerOfControl(nId, CursorFacts(hWnd, nId));
    // Registered anew at every cursor message, so the text always tells the current state.
    if (pointer.bTool)
        m_toolTip.AddTool(hWnd, pointer.strTip.c_str());
    if (!pointer.bHand)
        return CDialog::OnSetCursor(hWnd, nHitTest, nMouseMsg);
    static const HCURSOR s_hHand = ::LoadCursorW(nullptr, IDC_HAND);
    ::SetCursor(s_hHand);
    return TRUE;
}

HBRUSH CDlgMain::OnCtlColor(HDC hDC, HWND hControl, UINT nCtlColor)
{
    const HBRUSH hBrush = CDialog::OnCtlColor(hDC, hControl, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC && IsGroupTitle(::GetDlgCtrlID(hControl)))
        ::SetTextColor(hDC, m_bHighContrast ? ::GetSysColor(COLOR_HOTLIGHT) : kTitleColour);
    return hBrush;
}

void CDlgMain::OnSettingChange(WPARAM wParam, LPARAM lParam)
{
    if (wParam == SPI_SETWORKAREA)
        m_dlgBase.OnWorkAreaChanged();
    if (wParam == SPI_SETHIGHCONTRAST)
        ApplyContrast();
    if (IsThemeChange(lParam)) {
        m_notifyIcon.SetLightTaskbar(CDesktopSettings::IsLightTaskbar());
        m_notifyIcon.Flush();
    }
}

void CDlgMain::ApplyContrast()
{
    m_bHighContrast = CDesktopSettings::IsHighContrast();
    for (int nId : kGroupTitleIds)
        ::InvalidateRect(GetDlgItem(nId), nullptr, TRUE);
}

std::wstring CDlgMain::AccessibleNameOf(int nId) const
{
    const HWND hControl = GetDlgItem(nId);
    return PointerOfControl(nId, CursorFacts(hControl, nId)).strTip;
}

void CDlgMain::OnSysCommand(UINT nId, LPARAM lParam)
{
    if ((nId & 0xFFF0) != IDM_ABOUTBOX) {
        CDialog::OnSysCommand(nId, lParam);
        return;
    }
    // From the system menu or the tray menu: the open box comes to the front, never a second.
    CDlgAbout& about = CDlgAbout::GetInstance();
    if (about.m_hWnd != nullptr && ::IsWindow(about.m_hWnd)) {
        about.ShowWindow(SW_SHOW);
        about.SetForegroundWindow();
        return;
    }
    about.DoModal();
}

void CDlgMain::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        CDialog::OnPaint();
        return;
    }
    // Minimised (the window has no minimise box, so only in theory): the icon, centred.
    PAINTSTRUCT ps;
    const HDC hDC = ::BeginPaint(m_hWnd, &ps);
    ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
    RECT rc = {};
    GetClientRect(&rc);
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(hDC, (rc.right - rc.left - cx + 1) / 2, (rc.bottom - rc.top - cy + 1) / 2, m_hAppIcon);
    ::EndPaint(m_hWnd, &ps);
}

void CDlgMain::OnTimer(UINT_PTR nIdEvent)
{
    ConnectIfNeeded();
    CDialog::OnTimer(nIdEvent);
}

void CDlgMain::OnActivate(UINT nState, HWND hOther, bool bMinimized)
{
    CDialog::OnActivate(nState, hOther, bMinimized);
    const struct {
        CStaticBold& label;
        uint32_t nText;
    } titles[] = {
        {m_lblSmsTitle, IDS_SMS_MESSAGES}, {m_lblMissedCallsTitle, IDS_MISSED_CALLS}, {m_lblUpdateTitle, IDS_UPGRADE}};
    for (const auto& title : titles) {
        title.label.SetWindowText(AppString(title.nText).c_str());
        title.label.AutoResize();
    }
    if (nState == WA_INACTIVE)
        ShowWindow(SW_HIDE);
}

void CDlgMain::OnDestroy()
{
    Shutdown();
}

void CDlgMain::Shutdown()
{
    if (m_nTimerId != 0 && !KillTimer(m_nTimerId))
        XLog(L"CDlgMain::Shutdown: NOK, %d.", GetLastError());
    m_sockClient.Close();
    // The ids of a burst that ended just before are not lost.
    m_events.StoreIds();
    m_notifyIcon.Destroy();
    // The open popup goes with its owner; the waiting alerts are dropped.
    CDesktopAlert::Shutdown();
}

void CDlgMain::PostNcDestroy()
{
    delete this;
}

HCURSOR CDlgMain::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hAppIcon);
}

void CDlgMain::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    const TrayResponse response = RespondToTray(LOWORD(lParam), m_notifyIcon.UsesVersion4());
    switch (response.nAction) {
    case TrayAction::ShowStatusWindow:
        ShowStatusWindow();
        break;
    case TrayAction::OpenMenu: {
        // At the icon for the keyboard's menu key, where the shell says the event belongs.
        POINT pt = {};
        if (response.bAtAnchor)
            pt = POINT{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
        else
            GetCursorPos(&pt);
        OnTrayCommand(m_notifyIcon.TrackMenu(this, pt));
        break;
    }
    default:
        break;
    }
}

void CDlgMain::OnTrayCommand(UINT nCommand)
{
    switch (nCommand) {
    case ID_TRAY_NOTIFIER_VIEW:
        ShowStatusWindow();
        break;
    case ID_TRAY_WEB_VIEW:
        OpenAddress(CSettings::GetInstance().m_strOverviewUrl);
        break;
    case IDM_ABOUTBOX:
        PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        break;
    case ID_TRAY_EXIT:
        AfxRequestStop(this);
        break;
    default:
        break;
    }
}
