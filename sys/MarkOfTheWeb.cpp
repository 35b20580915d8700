/*
 * Offers two ways to mark a downloaded file as coming from the web: through the attachment
 * services, or by writing the Zone.Identifier stream directly. It also tells whether the file's
 * volume can hold such a stream at all.
 */
#include "sys/MarkOfTheWeb.h"

#include <shobjidl.h>

#include "sys/SysWrappers.h"

namespace {

// The program's own client of the attachment services, under which they remember what the
// user answered for its downloads.
constexpr GUID kAttachmentClient = {0x3f1c6a52, 0x8e0d, 0x4b7b, {0x9a, 0x47, 0x2d, 0x61, 0xc0, 0x5e, 0x93, 0x18}};

}  // namespace

HRESULT XSaveAttachment(const wchar_t* pszPath, const wchar_t* pszUrl)
{
    IAttachmentExecute* pAttachment = nullptr;
    // Needs COM initialized on the calling thread; otherwise creation fails and that HRESULT is
    // returned.
    HRESULT hr = CoCreateInstance(CLSID_AttachmentServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAttachmentExecute,
                                  reinterpret_cast<void**>(&pAttachment));
    if (FAILED(hr))
        return hr;
    // Each step runs only if the previous one succeeded, so the first failure's HRESULT is
    // returned; Save acts on the client, path and source set before it.
    hr = pAttachment->SetClientGuid(kAttachmentClient);
    if (SUCCEEDED(hr))
        hr = pAttachment->SetLocalPath(pszPath);
    if (SUCCEEDED(hr))
        hr = pAttachment->SetSource(pszUrl);
    if (SUCCEEDED(hr))
        hr = pAttachment->Save();
    // Released on every path once creation has succeeded.
    pAttachment->Release();
    return hr;
}

bool XHasNamedStreams(const wchar_t* pszPath)
{
    wchar_t szVolume[MAX_PATH] = {};
    DWORD nFlags = 0;
    // Any failure, including a volume path longer than MAX_PATH, reads as no named streams.
    return GetVolumePathNameW(pszPath, szVolume, MAX_PATH) &&
           GetVolumeInformationW(szVolume, nullptr, 0, nullptr, nullptr, &nFlags, nullptr, 0) &&
           (nFlags & FILE_NAMED_STREAMS) != 0;
}

bool XWriteZoneIdentifier(const wchar_t* pszPath, const std::string& strText)
{
    const std::wstring strStream = std::wstring(pszPath) + L":Zone.Identifier";
    // The colon suffix opens the alternate stream of the file, and CREATE_ALWAYS replaces an
    // existing mark.
    XHandle stream(CreateFileW(strStream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!stream)
        return false;
    DWORD nWritten = 0;
    if (!WriteFile(stream.Get(), strText.data(), static_cast<DWORD>(strText.size()), &nWritten, nullptr))
        return false;
    if (nWritten != strText.size()) {
        // A short write leaves no error code of its own, so one is set for callers that read
        // GetLastError.
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    SetLastError(0);
    return true;
}
