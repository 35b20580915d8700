/*
 * Keeps one process-wide resource module, which falls back to the executable when none is set.
 * Each resource is looked up there first and then in the executable, so a module that lacks a
 * resource still yields the executable's copy.
 */
#include "sys/ResourceModule.h"

namespace {
HINSTANCE s_hResource = nullptr;
}  // namespace

HINSTANCE AfxGetInstanceHandle()
{
    // The executable's handle cannot go away or fail while the process runs.
    return GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return s_hResource ? s_hResource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hResource)
{
    s_hResource = hResource;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR pszName, LPCWSTR pszType)
{
    const HINSTANCE hResource = AfxGetResourceHandle();
    if (FindResourceW(hResource, pszName, pszType) != nullptr)
        return hResource;
    return AfxGetInstanceHandle();
}

const void* AfxLoadAppResource(LPCWSTR pszName, LPCWSTR pszType)
{
    const HINSTANCE hModule = AfxFindResourceHandle(pszName, pszType);
    const HRSRC hInfo = FindResourceW(hModule, pszName, pszType);
    if (hInfo == nullptr)
        return nullptr;
    const HGLOBAL hData = LoadResource(hModule, hInfo);
    if (hData == nullptr)
        return nullptr;
    const void* pData = LockResource(hData);
    // A null lock gets ERROR_INVALID_DATA as its last-error value, so callers that read it still
    // get a reason.
    if (pData == nullptr)
        SetLastError(ERROR_INVALID_DATA);
    return pData;
}
