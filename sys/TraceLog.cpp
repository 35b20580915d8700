#include "sys/TraceLog.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdarg>
#include <cwchar>

#include "core/TraceLine.h"
#include "sys/SysWrappers.h"

namespace {

const wchar_t kTraceFileName[] = L"Trace.Log";
// The program's folder in the local application data, by its English name (the live update's
// downloads go to the folder of the current language's title, the same one in English); the
// log goes there where the program's own folder cannot be written.
const wchar_t kProgramDataFolder[] = L"Tessaro Notifier";

// "<folder of the executable>\Trace.Log", or an empty string if the executable's path
// cannot be had (a truncated path counts as none).
void BuildTracePath(wchar_t* pszPath, size_t nPathChars)
{
    pszPath[0] = L'\0';
    wchar_t szModule[260];
    const DWORD nLength = GetModuleFileNameW(nullptr, szModule, 260);
    if (nLength == 0 || nLength >= 260)
        return;
    szModule[nLength] = L'\0';
    DWORD nFolder = nLength;
    while (nFolder > 0 && szModule[nFolder - 1] != L'\\')
        --nFolder;
    if (nFolder == 0)
        return;
    const size_t nNameChars = sizeof(kTraceFileName) / sizeof(kTraceFileName[0]);
    if (nFolder + nNameChars > nPathChars)
        return;
    // nFolder includes the backslash.
    wmemcpy(pszPath, szModule, nFolder);
    wmemcpy(pszPath + nFolder, kTraceFileName, nNameChars);
}

// "<local application data>\Tessaro Notifier\Trace.Log", the folder made if missing; an
// empty string if the system cannot name the local application data.
void BuildFallbackPath(wchar_t* pszPath, size_t nPathChars)
{
    pszPath[0] = L'\0';
    wchar_t szFolder[MAX_PATH] = {};
    if (FAILED(
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szFolder)))
        return;
    const int n = _snwprintf(pszPath, nPathChars, L"%s\\%s", szFolder, kProgramDataFolder);
    if (n <= 0 || static_cast<size_t>(n) >= nPathChars) {
        pszPath[0] = L'\0';
        return;
    }
    CreateDirectoryW(pszPath, nullptr);
    const int nFile = _snwprintf(pszPath, nPathChars, L"%s\\%s\\%s", szFolder, kProgramDataFolder, kTraceFileName);
    if (nFile <= 0 || static_cast<size_t>(nFile) >= nPathChars)
        pszPath[0] = L'\0';
}

HANDLE OpenForAppending(const wchar_t* pszPath)
{
    return CreateFileW(pszPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE (*s_pfnOpenTraceFile)(const wchar_t*) = &OpenForAppending;

}  // namespace

void SetTraceFileOpener(HANDLE (*pfnOpen)(const wchar_t* pszPath))
{
    s_pfnOpenTraceFile = pfnOpen != nullptr ? pfnOpen : &OpenForAppending;
}

void WriteTraceLog(const wchar_t* pszFormat, ...)
{
    if (pszFormat == nullptr)
        return;

    SYSTEMTIME st;
    GetLocalTime(&st);
    const CTraceTime time{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};

    // wvsprintfW stops at 1024 characters including the zero.
    wchar_t szMessage[kTraceLineBufferChars];
    szMessage[0] = L'\0';
    va_list args;
    va_start(args, pszFormat);
    const int nMessage = wvsprintfW(szMessage, pszFormat, args);
    va_end(args);
    if (nMessage < 0)
        szMessage[0] = L'\0';
    szMessage[kTraceLineBufferChars - 1] = L'\0';

    wchar_t szLine[kTraceLineBufferChars];
    const size_t nLine = BuildTraceLine(time, szMessage, szLine, kTraceLineBufferChars);
    if (nLine == 0)
        return;

    wchar_t szPath[MAX_PATH + 16];
    BuildTracePath(szPath, sizeof(szPath) / sizeof(szPath[0]));
    if (szPath[0] == L'\0')
        return;

    XHandle file(s_pfnOpenTraceFile(szPath));
    // A folder the user may not write to (an installation for all users): the log goes to
    // the program's folder of the user's own. A file that someone holds open stays where it is.
    const DWORD nOpenError = GetLastError();
    if (!file && (nOpenError == ERROR_ACCESS_DENIED || nOpenError == ERROR_WRITE_PROTECT)) {
        BuildFallbackPath(szPath, sizeof(szPath) / sizeof(szPath[0]));
        if (szPath[0] != L'\0')
            file.Reset(s_pfnOpenTraceFile(szPath));
    }
    if (!file)
        return;

    SetLastError(NO_ERROR);
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return;

    // Up to four bytes per UTF-16 unit covers every code page, UTF-8 included.
    char szBytes[kTraceLineBufferChars * 4];
    const int nBytes = WideCharToMultiByte(CP_THREAD_ACP, 0, szLine, static_cast<int>(nLine), szBytes,
                                           static_cast<int>(sizeof(szBytes)), nullptr, nullptr);
    if (nBytes <= 0)
        return;

    DWORD nWritten = 0;
    if (WriteFile(file.Get(), szBytes, static_cast<DWORD>(nBytes), &nWritten, nullptr))
        FlushFileBuffers(file.Get());
}
