/*
 * Maps a status-window control id to its tooltip and pointer: the SMS, missed-call and overview
 * headings, their icons and the paging arrows are links with a fixed translated tip, while the
 * others take their tips from ControlFacts.
 */
#include "logic/status/ControlPointer.h"

#include "core/AppString.h"
#include "resources/StringIds.h"
#include "resources/resource.h"

namespace {

ControlPointer Link(uint32_t nTip)
{
    return ControlPointer{true, AppString(nTip), true};
}

}  // namespace

ControlPointer PointerOfControl(int nId, const ControlFacts& facts)
{
    switch (nId) {
    case IDC_SMS_TITLE:
    case IDC_SMS_ICON:
        return Link(IDS_SMS_INBOX_TIP);
    case IDC_CALLS_TITLE:
    case IDC_CALLS_ICON:
        return Link(IDS_MISSED_CALLS_TIP);
    case IDC_STATUS_TITLE:
        return Link(IDS_OVERVIEW_TIP);
    case IDC_SMS_PREV:
        return Link(IDS_PREVIOUS_SMS_TIP);
    case IDC_SMS_NEXT:
        return Link(IDS_NEXT_SMS_TIP);
    case IDC_SMS_SENDER:
    case IDC_SMS_TIME:
        // The whole text, only where the label cuts it off.
        return ControlPointer{true, facts.bTextCut ? facts.strText : std::wstring(), false};
    case IDC_SIGNAL_ICON:
        return ControlPointer{true, facts.strSignalText, false};
    case IDC_UPDATE_TITLE:
    case IDC_UPDATE_LINK:
        // Only the update title becomes a hand, and only while an offer is shown; the link control
        // gets the same tip but keeps the window's pointer.
        return ControlPointer{true, facts.strUpdateTip, facts.bUpdateOffered && nId == IDC_UPDATE_TITLE};
    default:
        // Any other id registers no tooltip at all.
        return ControlPointer{};
    }
}
