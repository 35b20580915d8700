#include "ui/update/UpdaterThread.h"

#include <objbase.h>
#include <shlobj.h>
#include <wininet.h>

#include <new>
#include <utility>

#include "core/Log.h"
#include "framework/ErrorText.h"
#include "framework/FileException.h"
#include "framework/InternetException.h"
#include "framework/PendingFile.h"
#include "logic/update/DownloadAnswer.h"
#include "logic/update/DownloadName.h"
#include "logic/update/ProgressPacer.h"
#include "logic/update/ReadSize.h"
#include "logic/update/WebAddress.h"
#include "resources/StringIds.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"
#include "ui/update/InstallerCheck.h"

namespace {

constexpr DWORD_PTR kContext = 1;
// Error texts are shown and logged cut to this many characters.
constexpr UINT kErrorChars = 255;

// The local application data's folder of the program, made if missing; empty when the
// system cannot name the local application data (the file then goes to the root folder
// of the current drive).
std::wstring DownloadFolder()
{
    wchar_t szFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                szFolder))) {
        XLog(3, L"CUpdaterThread::OnStartUpdate, SHGetFolderPath failed %d", static_cast<int>(GetLastError()));
        return {};
    }
    std::wstring strFolder = szFolder;
    XBuffer<wchar_t> title(LoadAppString(IDS_APP_TITLE));
    if (title && title.Get()[0]) {
        strFolder += L'\\';
        strFolder += title.Get();
    }
    if (GetFileAttributesW(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CreateDirectoryW(strFolder.c_str(), nullptr))
        XLog(3, L"CUpdaterThread::OnStartUpdate, CreateDirectory failed %d", static_cast<int>(GetLastError()));
    return strFolder;
}

std::wstring ErrorText(const CException& error)
{
    wchar_t szText[kErrorChars];
    error.GetErrorMessage(szText, kErrorChars);
    return szText;
}

// A download that may not be stored: raised with its text from the string table.
[[noreturn]] void ThrowFault(DownloadFault nFault, uint32_t nValue, DWORD nError)
{
    throw CInternetException(nError, DownloadFaultText(nFault, nValue));
}

uint64_t NowMs()
{
    return GetTickCount64();
}

}  // namespace

CUpdaterThread::CUpdaterThread(const std::wstring& strUrl, CDlgUpdater* pDialog, HWND hDialog,
                               std::shared_ptr<CWorkerControl> pControl)
    : m_pDialog(pDialog), m_strUrl(strUrl), m_strFileName(FileNameFromUrl(strUrl)), m_hDialog(hDialog),
      m_pControl(std::move(pControl))
{
}

CUpdaterThread::~CUpdaterThread() = default;

bool CUpdaterThread::InitInstance()
{
    XLog(1, L"[%d] CUpdaterThread::InitInstance", static_cast<int>(GetCurrentThreadId()));
    // The shell's "open" may hand the file to a handler that needs COM on this thread.
    m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    m_pControl->progress.Begin(NowMs());
    try {
        OpenUrl();
    } catch (const CInternetException& error) {
        const std::wstring strText = InternetErrorText(error);
        CUpdaterInternetSession::SetStatus(strText.c_str());
        PostProgress(Failed, strText, L"", 0, 0);
        m_pFile.reset();
    } catch (const std::bad_alloc&) {
        PostProgress(Failed, SystemErrorText(ERROR_NOT_ENOUGH_MEMORY), L"", 0, 0);
        m_pFile.reset();
    }
    m_pControl->progress.End();
    if (m_pFile)
        PostProgress(Ready, L"", m_strFileName, m_nFileSize, 0);
    return true;
}

void CUpdaterThread::OpenUrl()
{
    // Only web addresses are fetched: the library would open files and other schemes too.
    if (!IsWebAddress(m_strUrl))
        AfxThrowInternetException(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    m_pSession = std::make_unique<CUpdaterInternetSession>(m_pControl->nStallLimitMs, m_pControl->pCancel);
    // Always from the server and never into the library's cache: a cached copy could be an
    // older installer under the same address, and caching would store every byte twice.
    m_pFile = m_pSession->OpenURL(m_strUrl.c_str(), kContext,
                                  INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE,
                                  nullptr, 0);
    // Only the installer itself is stored: not an error page, not the body of a redirect
    // that the library did not follow, not what a server sent without a readable head.
    DWORD nStatus = 0;
    const bool bStatusRead = m_pFile->QueryInfoStatusCode(nStatus);
    std::wstring strHead;
    m_pFile->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, strHead);
    std::wstring strLength;
    m_pFile->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, strLength);
    m_contentLength = ParseContentLength(strLength);
    switch (CheckAnswerHead(bStatusRead, nStatus, strHead, m_contentLength, m_pControl->nMaxBodyBytes)) {
    case DownloadFault::None:
        break;
    case DownloadFault::Status:
        ThrowFault(DownloadFault::Status, nStatus, nStatus);
    case DownloadFault::TooLarge:
        ThrowFault(DownloadFault::TooLarge, 0, ERROR_FILE_TOO_LARGE);
    default:
        ThrowFault(DownloadFault::Unreadable, 0, ERROR_HTTP_INVALID_SERVER_RESPONSE);
    }
    m_nFileSize = m_contentLength.ForReport();
}

bool CUpdaterThread::OnThreadMessage(const MSG& msg)
{
    if (msg.message != WM_UPDATER_START)
        return false;
    OnStartUpdate();
    return true;
}

void CUpdaterThread::OnStartUpdate()
{
    XLog(2, L"URL is %s", m_strUrl.c_str());
    if (!m_pSession || !m_pFile)
        return;
    bool bStored = false;
    std::wstring strPath;
    try {
        strPath = DownloadFolder() + L'\\' + m_strFileName;
        bStored = Store(strPath);
    } catch (const CFileException& error) {
        ReportFailure(L"CFileException", ErrorText(error));
    } catch (const CInternetException& error) {
        ReportFailure(L"CInternetException", InternetErrorText(error));
    } catch (const std::bad_alloc&) {
        PostProgress(Failed, SystemErrorText(ERROR_NOT_ENOUGH_MEMORY), L"", 0, 0);
    }
    m_pControl->progress.End();
    // The body is used up: a second start finds nothing to transfer, rather than storing
    // an empty file and opening that.
    m_pFile.reset();
    if (bStored)
        OpenInstaller(strPath);
}

void CUpdaterThread::ReportFailure(const wchar_t* pszKind, const std::wstring& strText)
{
    XLog(3, L"CUpdaterThread::OnStartUpdate, %s: %s", pszKind, strText.c_str());
    PostProgress(Failed, strText, L"", 0, 0);
}

std::wstring CUpdaterThread::InternetErrorText(const CInternetException& error) const
{
    // The library's own time-out is the stall that the dialog would report a little later.
    if (error.m_dwError == ERROR_INTERNET_TIMEOUT)
        return DownloadFaultText(DownloadFault::Stalled, m_pControl->nStallLimitMs / 1000);
    return ErrorText(error);
}

bool CUpdaterThread::Store(const std::wstring& strPath)
{
    // The name comes from the URL: anything but a plain name would leave the folder, or be
    // refused by the system only once the whole body is in.
    if (!IsPlainFileName(m_strFileName))
        AfxThrowFileException(ERROR_INVALID_NAME, strPath);
    CPendingFile file(strPath);
    // One buffer for the whole transfer, never the whole file.
    const std::unique_ptr<BYTE[]> pChunk(new BYTE[CReadSize::kMaxBytes]);
    CReadSize readSize;
    uint64_t nTotal = 0;
    int32_t nReceived = 0;
    CProgressPacer pacer;
    bool bUnreported = false;
    m_pControl->progress.Begin(NowMs());
    for (;;) {
        const uint32_t nWanted = readSize.Get();
        const uint64_t nStartMs = NowMs();
        const UINT nRead = m_pFile->Read(pChunk.get(), nWanted);
        const uint64_t nEndMs = NowMs();
        readSize.Update(nWanted, nRead, nEndMs - nStartMs);
        if (!m_pControl->gate.Pass()) {
            XLog(1, L"CUpdaterThread::OnStartUpdate: cancelled.");
            return false;
        }
        if (nRead == 0)
            break;
        m_pControl->progress.Progress(nEndMs);
        if (IsOverInstallerLimit(nTotal + nRead, m_pControl->nMaxBodyBytes))
            ThrowFault(DownloadFault::TooLarge, 0, ERROR_FILE_TOO_LARGE);
        file.Write(pChunk.get(), nRead);
        nTotal += nRead;
        nReceived = AddToCount(nReceived, nRead);
        bUnreported = !pacer.ShouldReport(nEndMs);
        if (!bUnreported)
            PostProgress(Downloading, L"", m_strFileName, m_nFileSize, nReceived);
    }
    // The counter ends at the whole size before the dialog closes.
    if (bUnreported)
        PostProgress(Downloading, L"", m_strFileName, m_nFileSize, nReceived);
    // A connection that ends before the announced size is no complete installer.
    if (IsIncompleteBody(m_contentLength, nTotal))
        ThrowFault(DownloadFault::Incomplete, 0, ERROR_INTERNET_CONNECTION_ABORTED);
    file.Commit();
    return true;
}

void CUpdaterThread::OpenInstaller(const std::wstring& strPath)
{
    // The one place where a stored installer reaches the shell: whatever has to hold of the
    // file before it runs is checked here, before the dialog is told it is done. Only the
    // publisher's signed installer is opened; the file is held from its check until the
    // shell has started it.
    CInstallerCheck installer;
    if (!installer.Check(strPath, m_strUrl)) {
        PostProgress(Failed, installer.RefusalText(), L"", 0, 0);
        return;
    }
    if (!PostProgress(Done, L"", m_strFileName, 0, 0)) {
        // Stopped after the last chunk: stored whole and checked, but not opened.
        XLog(1, L"CUpdaterThread::OnStartUpdate: cancelled.");
        return;
    }
    installer.Open();
}

bool CUpdaterThread::PostProgress(UpdaterState nState, const std::wstring& strMessage, const std::wstring& strFileName,
                                  int32_t nTotalBytes, int32_t nBytesReceived)
{
    try {
        auto pProgress = std::make_unique<UpdateProgress>();
        pProgress->m_strMessage = strMessage;
        pProgress->m_strFileName = strFileName;
        pProgress->m_nTotalBytes = nTotalBytes;
        pProgress->m_nBytesReceived = nBytesReceived;
        // Posted under the gate: once the dialog has stopped the worker, nothing more
        // reaches its queue, so that it can free what is there.
        bool bPosted = false;
        if (!m_pControl->gate.PassAnd([&] {
                bPosted = m_hDialog && PostMessageW(m_hDialog, WM_UPDATER_PROGRESS, static_cast<WPARAM>(nState),
                                                    reinterpret_cast<LPARAM>(pProgress.get()));
            }))
            return false;
        if (bPosted)
            pProgress.release();
    } catch (const std::bad_alloc&) {
        // Not reported; the gate is passed at the next step.
    }
    return true;
}

int CUpdaterThread::ExitInstance()
{
    XLog(1, L"CUpdaterThread::ExitInstance");
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
    m_nFileSize = 0;
    m_pSession.reset();
    if (m_bComInitialized)
        CoUninitialize();
    m_bComInitialized = false;
    return CWinThread::ExitInstance();
}
