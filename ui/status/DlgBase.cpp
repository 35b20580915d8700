/*
 * Measures, moves, shows and places the status window's control groups, while the positions and
 * heights are worked out by the layout logic. The layout state here is shared by the whole
 * process. UpdateLayout asks TakeLayoutStep whether to measure, apply or only re-place. Measuring
 * shifts the SMS counter block once, then records each group's client origin and height in
 * m_aGroups. ApplyLayout and OnDpiChanged both reuse those measurements. On a DPI change,
 * RestoreMeasuredPlaces must run before the dialog manager rescales, and OnDpiChanged must run
 * after it.
 */
#include "ui/status/DlgBase.h"

#include <vector>

#include "core/Log.h"

namespace {

// Once per process, as there is one status window: whether the groups have been measured,
// the mask last applied, and whether each kind of missing control has been reported.
LayoutState s_layoutState;
// Each flag lets only the first missing control of its kind reach the log; later misses stay
// silent.
bool s_bShowMissReported = false;
bool s_bMoveMissReported = false;

}  // namespace

bool CDlgBase::GetItemRect(HWND hItem, Rect& rc) const
{
    RECT rcScreen = {};
    if (!::GetWindowRect(hItem, &rcScreen))
        return false;
    POINT ptTopLeft = {rcScreen.left, rcScreen.top};
    POINT ptBottomRight = {rcScreen.right, rcScreen.bottom};
    HWND hDialog = DialogHandle();
    // Both corners are converted, so the rectangle is in the dialog's client coordinates; a null
    // dialog handle makes the conversion fail.
    if (!::ScreenToClient(hDialog, &ptTopLeft) || !::ScreenToClient(hDialog, &ptBottomRight))
        return false;
    rc = Rect{ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
    return true;
}

uint32_t CDlgBase::WindowDpi(HWND hWnd)
{
    const UINT nDpi = ::GetDpiForWindow(hWnd);
    // GetDpiForWindow gives 0 for a bad window, which is taken as the base DPI.
    return nDpi != 0 ? nDpi : kBaseDpi;
}

uint32_t CDlgBase::Dpi() const
{
    // m_nDpi is set only by OnDpiChanged, so until the first change the window is asked each time.
    return m_nDpi != 0 ? m_nDpi : WindowDpi(DialogHandle());
}

void CDlgBase::MeasureGroups()
{
    for (size_t g = 0; g < kLayoutGroupCount; ++g)
        MeasureDlgItems(s_layoutGroupIds[g], m_aGroups[g].ptOrigin, m_aGroups[g].nHeight);
}

void CDlgBase::UpdateLayout(uint32_t nMask)
{
    const LayoutStep step = TakeLayoutStep(s_layoutState, nMask, WindowWithinWorkArea());
    if (step.bMeasure) {
        // Measured once, from the template's arrangement with the counter block shifted.
        HWND hDialog = DialogHandle();
        // The first counter control that exists sets the target: its own top, and its left plus
        // the scaled shift. Moving the block there shifts the whole block right once, and the
        // break stops a second shift.
        for (const int32_t* pId = s_smsCounterIds; *pId != 0; ++pId) {
            Rect rc;
            HWND hItem = ::GetDlgItem(hDialog, *pId);
            if (hItem && GetItemRect(hItem, rc)) {
                MoveDlgItems(s_smsCounterIds, rc.top, rc.left + ScaleToDpi(kSmsCounterShift, Dpi()));
                break;
            }
        }
        // Measured after the shift, so the recorded origins already include it.
        MeasureGroups();
    }
    if (step.bApply) {
        ApplyLayout(nMask);
    } else if (step.bPlace) {
        RECT rcWindow = {};
        if (::GetWindowRect(DialogHandle(), &rcWindow))
            PlaceWindow(DialogHandle(), rcWindow.bottom - rcWindow.top);
    }
}

void CDlgBase::OnWorkAreaChanged()
{
    NoteWorkAreaChanged(s_layoutState);
}

bool CDlgBase::WindowWithinWorkArea() const
{
    Rect rcWork;
    RECT rcWindow = {};
    if (!WorkArea(rcWork) || !::GetWindowRect(DialogHandle(), &rcWindow))
        return true;
    return LiesWithin(rcWork, Rect{rcWindow.left, rcWindow.top, rcWindow.right, rcWindow.bottom});
}

bool CDlgBase::WorkArea(Rect& rc)
{
    RECT rcWorkArea = {};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWorkArea, 0))
        return false;
    rc = Rect{rcWorkArea.left, rcWorkArea.top, rcWorkArea.right, rcWorkArea.bottom};
    return true;
}

void CDlgBase::RestoreMeasuredPlaces()
{
    // Before any measurement the controls still stand where the template put them.
    if (!s_layoutState.bMeasured)
        return;
    for (size_t g = 0; g < kLayoutGroupCount; ++g)
        MoveDlgItems(s_layoutGroupIds[g], m_aGroups[g].ptOrigin.y, m_aGroups[g].ptOrigin.x);
}

void CDlgBase::OnDpiChanged(uint32_t nDpi)
{
    m_nDpi = nDpi != 0 ? nDpi : kBaseDpi;
    const LayoutStep step = TakeDpiChangeStep(s_layoutState);
    if (step.bMeasure)
        MeasureGroups();
    // Applying places the window itself; otherwise it is only re-placed at its current height.
    if (step.bApply) {
        ApplyLayout(s_layoutState.nLastMask);
        return;
    }
    RECT rcWindow = {};
    if (::GetWindowRect(DialogHandle(), &rcWindow))
        PlaceWindow(DialogHandle(), rcWindow.bottom - rcWindow.top);
}

void CDlgBase::ApplyLayout(uint32_t nMask)
{
    HWND hDialog = DialogHandle();
    const bool bMissedCallsAnchor = ::GetDlgItem(hDialog, s_missedCallsGroupIds[0]) != nullptr;
    const bool bDeviceStatusAnchor = ::GetDlgItem(hDialog, s_deviceStatusGroupIds[0]) != nullptr;
    // PlanLayout is told whether each group's first control exists.
    const LayoutPlan plan = PlanLayout(nMask, m_aGroups, bMissedCallsAnchor, bDeviceStatusAnchor, Dpi());

    for (size_t g = 0; g < kLayoutGroupCount; ++g)
        MoveDlgItems(s_layoutGroupIds[g], plan.aptOrigin[g].y, plan.aptOrigin[g].x);
    // The window takes the full height before visibility changes, and takes the planned height
    // only after.
    PlaceWindow(hDialog, plan.nFullHeight);
    for (size_t g = 0; g < kLayoutGroupCount; ++g)
        ShowDlgItems(s_layoutGroupIds[g], plan.abShown[g]);
    PlaceWindow(hDialog, plan.nWindowHeight);
}

void CDlgBase::MeasureDlgItems(const int32_t* pGroup, Point& ptOrigin, int32_t& nHeight)
{
    std::vector<Rect> rects;
    HWND hDialog = DialogHandle();
    for (const int32_t* pId = pGroup; *pId != 0; ++pId) {
        Rect rc;
        HWND hItem = ::GetDlgItem(hDialog, *pId);
        if (hItem && GetItemRect(hItem, rc))
            rects.push_back(rc);
    }
    // Missing or unreadable controls are skipped, so MeasureGroup may get fewer rects than the
    // group has ids, even none.
    const GroupGeometry geometry = MeasureGroup(rects.data(), rects.size());
    ptOrigin = geometry.ptOrigin;
    nHeight = geometry.nHeight;
}

void CDlgBase::ShowDlgItems(const int32_t* pGroup, bool bShow)
{
    HWND hDialog = DialogHandle();
    for (int32_t nIndex = 0; pGroup[nIndex] != 0; ++nIndex) {
        HWND hItem = ::GetDlgItem(hDialog, pGroup[nIndex]);
        if (!hItem) {
            if (!s_bShowMissReported) {
                s_bShowMissReported = true;
                XLog(3, L"CDlgBase::ShowDlgItems: %d, %d, NOK.", nIndex, pGroup[nIndex]);
            }
            continue;
        }
        ::ShowWindow(hItem, bShow ? SW_SHOW : SW_HIDE);
    }
}

void CDlgBase::MoveDlgItems(const int32_t* pGroup, int32_t y, int32_t x)
{
    HWND hDialog = DialogHandle();
    bool bHaveOffset = false;
    Point offset;
    for (int32_t nIndex = 0; pGroup[nIndex] != 0; ++nIndex) {
        Rect rc;
        HWND hItem = ::GetDlgItem(hDialog, pGroup[nIndex]);
        if (!hItem) {
            if (!s_bMoveMissReported) {
                s_bMoveMissReported = true;
                XLog(3, L"CDlgBase::MoveDlgItems: %d, %d, NOK.", nIndex, pGroup[nIndex]);
            }
            continue;
        }
        if (!GetItemRect(hItem, rc))
            continue;
        if (!bHaveOffset) {
            // The offset comes from the first control found. For example, a first control at (12,
            // 80) with target (12, 50) moves every control 30 pixels up.
            offset = BlockOffset(rc, Point{x, y});
            bHaveOffset = true;
        }
        ::MoveWindow(hItem, rc.left + offset.x, rc.top + offset.y, rc.Width(), rc.Height(), TRUE);
    }
}

bool CDlgBase::PlaceWindow(HWND hWnd, int32_t nHeight)
{
    Rect rcWork;
    RECT rcWindow = {};
    // If either rectangle cannot be read, the window is not moved.
    if (!WorkArea(rcWork) || !::GetWindowRect(hWnd, &rcWindow))
        return false;
    const Rect rc =
        PlaceBottomRight(rcWork, Rect{rcWindow.left, rcWindow.top, rcWindow.right, rcWindow.bottom}, nHeight);
    // The z-order stays, and the window is not activated.
    return ::SetWindowPos(hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE) !=
           FALSE;
}
