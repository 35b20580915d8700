/*
 * Decides how the updater dialog looks in each state. A table gives each of its eight controls a
 * bit mask of the states that show it, and IsUpdaterControlShown tests the state's bit against
 * that mask; OK and the two size texts follow directly from the state and the byte counts.
 */
#include "logic/update/UpdaterView.h"

#include "resources/resource.h"

namespace {

constexpr uint32_t In(UpdaterState nState)
{
    // One bit per state value: Downloading (2) gives 4, and Failed (5) gives 32.
    return 1u << nState;
}

}  // namespace

const CUpdaterControlRule kUpdaterControlRules[8] = {
    {IDC_UPDATER_DOWNLOADING, In(Ready)},
    {IDC_UPDATER_FILE_NAME, In(Ready) | In(Downloading)},
    {IDC_UPDATER_TRANSFER_LABEL, In(Downloading)},
    {IDC_UPDATER_SIZE_LABEL, In(Ready)},
    {IDC_UPDATER_SIZE, In(Ready)},
    {IDC_UPDATER_STATUS, In(Checking) | In(Downloading)},
    {IDC_UPDATER_PROGRESS, In(Downloading)},
    {IDC_UPDATER_PROMPT, In(Ready)},
};

bool IsUpdaterState(int32_t nValue)
{
    switch (nValue) {
    case Checking:
    case Ready:
    case Downloading:
    case Done:
    case Failed:
        return true;
    default:
        return false;
    }
}

bool IsUpdaterControlShown(UpdaterState nState, int nControlId)
{
    // Checked before In is used, so a value outside the five never becomes a shift count.
    if (!IsUpdaterState(nState))
        return false;
    for (const CUpdaterControlRule& rule : kUpdaterControlRules)
        if (rule.nId == nControlId)
            return (rule.nShownIn & In(nState)) != 0;
    return false;
}

bool IsUpdaterOkEnabled(UpdaterState nState)
{
    return nState == Ready;
}

std::wstring FormatDownloadSize(int32_t nTotalBytes)
{
    return std::to_wstring(nTotalBytes);
}

std::wstring FormatTransferCounter(int32_t nBytesReceived, int32_t nTotalBytes)
{
    return std::to_wstring(nBytesReceived) + L'/' + std::to_wstring(nTotalBytes);
}
