// The status window and hub of the program: it owns the router link, the router's state,
// the tray icon, the SMS and missed-call lists and the layout; every router message ends in
// one of its operations, and RefreshDisplay brings the window and the tray up to date after
// every change (after a burst of SMS and missed calls, once the burst is over). It lives from
// start-up to the end of the program; destroying it ends it.
// Its portable halves: the refresh's texts and icons in logic/status/StatusView.h, the connect
// tick in link/LinkDriver.h, the layout's arithmetic in logic/status/DialogLayout.h, the
// receivers of SMS, calls and errors in logic/alerts/EventReport.h, when a burst is shown in
// logic/status/BurstPacer.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/Settings.h"
#include "framework/Dialog.h"
#include "framework/ListCtrl.h"
#include "framework/Static.h"
#include "framework/ToolTipCtrl.h"
#include "link/RouterEvents.h"
#include "link/SockClient.h"
#include "logic/alerts/EventReport.h"
#include "logic/alerts/MissedCallList.h"
#include "logic/alerts/SmsMessageList.h"
#include "logic/status/BurstPacer.h"
#include "logic/status/ControlPointer.h"
#include "logic/status/DeviceStatus.h"
#include "logic/status/WindowMetrics.h"
#include "logic/update/UpdateOffer.h"
#include "ui/status/DlgBase.h"
#include "ui/status/LabelImages.h"
#include "ui/status/NotifyIcon.h"
#include "ui/status/StaticBold.h"

// Requests from another start of the program (both parameters 0).
constexpr UINT WM_APP_SHOW_STATUS = WM_APP + 2;
constexpr UINT WM_APP_STOP = WM_APP + 3;
// Posted by a refresh to the window itself: what is slow to show (the signal image, the tray
// icon) goes out once for a burst of refreshes, and the boxes that the tray icon and the
// link ask for open here, never inside a router receiver or a socket event.
constexpr UINT WM_APP_SHOW_CHANGES = WM_APP + 4;

class CDlgMain : public CDialog, public IRouterEvents, private IAlertSink {
public:
    CDlgMain();
    ~CDlgMain() override;

    void RefreshDisplay();
    void ShowStatusWindow();
    // One tick of timer 1: the link watchdog and, while the link is down, a new attempt.
    void ConnectIfNeeded();

    // The router link's receivers.
    void SetConnectionState(int32_t nState) override;
    void ProcessReceivedSmsMessage(const uint8_t* pMessage, uint32_t nLength) override;
    void ReportCall(const std::wstring& strCaller) override;
    void ProcessMissedCallMessage(const uint8_t* pMessage, uint32_t nLength) override;
    void SetRegistrationState(int32_t nCS, int32_t nPS, int32_t nTechnology, const std::wstring& strOperator) override;
    void SetSignalStrength(int32_t nLevel) override;
    void SetConnectedUsersCount(int32_t nKind, int32_t nCount) override;
    void ReportError(const std::wstring& strText) override;
    void ReportSoftwareRequired(const std::wstring& strVersion, const std::wstring& strUrl) override;
    void ReportLiveUpdateStatus(int32_t nStatus) override;
    void SetRouterConnected(bool bConnected) override;
    bool IsRouterConnected() const override { return m_status.m_bConnected != 0; }
    void ReportReceiveError(const std::wstring& strText) override;

    LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(MSG& msg) override;

protected:
    void DoDataExchange() override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    // Enter and Escape neither close nor hide the window.
    void OnOK() override {}
    void OnCancel() override {}

    bool OnCommand(UINT nId, UINT nCode, HWND hControl) override;
    void OnTimer(UINT_PTR nIdEvent) override;
    void OnActivate(UINT nState, HWND hOther, bool bMinimized) override;
    void OnDestroy() override;
    HCURSOR OnQueryDragIcon() override;
    bool OnNotify(NMHDR* pHeader, LRESULT* pResult) override;
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT nMouseMsg) override;
    HBRUSH OnCtlColor(HDC hDC, HWND hControl, UINT nCtlColor) override;
    void OnPaint() override;
    void OnSysCommand(UINT nId, LPARAM lParam) override;

private:
    // WM_DESTROY: timer, socket and tray icon go; the window's own destroy processing is
    // not run.
    void Shutdown();
    // The tray icon's notification: wParam and lParam as WM_APP_TRAY_NOTIFY brings them.
    void OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnTrayCommand(UINT nCommand);
    void ShowControl(int nId, bool bShow);
    void SetControlText(int nId, const std::wstring& strText);
    HICON SignalIcon(uint32_t nId);
    // WM_DPICHANGED: the window moved to a screen of another DPI, or its screen's scale
    // changed. Layout, list columns and images follow nDpi; the window takes the suggested
    // width and goes back to the work area's corner.
    void OnDpiChanged(UINT nDpi, const RECT& rcSuggested);
    // The icon labels' images at nDpi: the template's and the signal image.
    void ScaleImages(UINT nDpi);
    // WM_SETTINGCHANGE and WM_SYSCOLORCHANGE: high contrast, the taskbar's theme and the work
    // area, each followed at once, without a restart.
    void OnSettingChange(WPARAM wParam, LPARAM lParam);
    // High contrast read again: the titles' colour.
    void ApplyContrast();
    // What a screen reader reads for an icon-only control: its tooltip's text.
    std::wstring AccessibleNameOf(int nId) const;
    // The missed-call list's column widths at nDpi.
    MissedCallColumns MissedCallColumnsAt(UINT nDpi);
    // Shows what the refreshes and the events since the last call left to show later, and
    // the boxes asked for meanwhile.
    void ShowDeferredChanges();
    // The SMS and missed calls taken since the last call: the stored ids, the list view and
    // the refresh.
    void ShowDeferredEvents();
    // WM_APP_SHOW_CHANGES: the deferred changes, once the burst is over (or its time is up).
    void OnShowChanges();
    // Posts WM_APP_SHOW_CHANGES once, if there is anything for it.
    void PostDeferredChanges();
    // An SMS or missed call was taken: the window and the stored ids follow once the burst
    // it came in is over.
    void OnEventAccepted();
    // The missed-call list view catches up with the list.
    void ShowMissedCallRows();
    // The alerts of the events go to the alert manager.
    void AddAlert(const CDesktopAlertItem& item) override;
    // What a router report about updates asks of the window, then the refresh.
    void ApplyUpdateReport(const CUpdateReport& report);
    // Command IDC_UPDATE_TITLE and a click on the link IDC_UPDATE_LINK: act on the update offer.
    void OnUpgradeLink();
    // Commands IDC_SMS_PREV and IDC_SMS_NEXT: towards the newest and towards the oldest SMS.
    void OnPreviousSms();
    void OnNextSms();
    // LVN_ITEMCHANGED of the missed-call list: the counter label IDC_CALLS_COUNTER.
    void OnMissedCallItemChanged();
    // AFX_WM_ON_CLOSEPOPUPWINDOW: a desktop alert closed; the next waiting one opens.
    LRESULT OnClosePopupWindow(WPARAM wParam, LPARAM lParam);
    // What a control's tooltip and pointer depend on.
    ControlFacts CursorFacts(HWND hControl, int nId) const;

public:
    CToolTipCtrl m_toolTip;
    HICON m_hAppIcon = nullptr;
    CNotifyIcon m_notifyIcon;
    UINT_PTR m_nTimerId = 0;
    CStaticBold m_lblSmsTitle;
    CStaticBold m_lblMissedCallsTitle;
    CStaticBold m_lblStatusTitle;
    CStatic m_lblNoConnection;
    CStatic m_lblStatusLine;
    CStatic m_icoSignal;
    CStatic m_lblTechnology;
    CStatic m_lblUsers;
    CSockClient m_sockClient;
    CDeviceStatus m_status;
    CSmsMessageList m_smsList;
    CMissedCallList m_missedCallList;
    // What the receivers decide, on the two lists.
    CEventReporter m_events{m_smsList, m_missedCallList, CSettings::GetInstance(), *this};
    int32_t m_bUnseenEvents = 0;
    CStaticBold m_lblUpdateTitle;
    CDlgBase m_dlgBase;
    CListCtrl m_lstMissedCalls;
    // The update offer and the text of the update link, which is its state.
    CUpdateOffer m_offer{CSettings::GetInstance()};

private:
    UINT m_nTaskbarCreated = 0;
    // The titles take the system's link colour instead of their own under high contrast.
    bool m_bHighContrast = false;
    // What the refresh last put into the controls it fills, and the text of IDC_NO_CONNECTION as set
    // when the window was made. The layout shows and hides controls of its own accord, so a
    // showing forgets the visibilities.
    struct CShownControls {
        std::map<int, std::wstring> texts;
        std::map<int, bool> visible;
        std::optional<HICON> shownSignalIcon;   // what IDC_SIGNAL_ICON shows, once set
        std::optional<HICON> wantedSignalIcon;  // what it is to show, once the link was up
        bool bChangesPosted = false;
        CBurstPacer pacer;           // when the posted changes are shown
        bool bEventsToShow = false;  // SMS or missed calls taken since the last showing
        CShownRows missedCallRows;   // the calls the list view shows
        bool bChangingRows = false;  // ShowMissedCallRows is at work
        // The receive-error box's text while it waits for WM_APP_SHOW_CHANGES, and whether
        // it is open: one at a time, a failure meanwhile asks for no second.
        std::optional<std::wstring> receiveErrorText;
        bool bReceiveErrorBoxOpen = false;
        CLabelImages images;  // of the icon labels, at the window's DPI
        std::wstring strNoConnection;
    } m_shown;
};
