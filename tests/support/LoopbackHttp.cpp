/*
 * Starts the Python servers of the source tree from inside Wine and follows them through a ports
 * file. Start first calls Stop, which releases any earlier servers. It then turns the served
 * folder and the ports file path into Unix paths, launches python3, and polls the ports file until
 * both port numbers can be parsed. Stop deletes that file and zeroes the ports, and the destructor
 * calls Stop. MakeServedFolder, ReadBytes and WriteBytes are file helpers that tests use alongside
 * it.
 */
#include "tests/support/LoopbackHttp.h"

#include <cstdio>

#ifndef TN_SOURCE_DIR
#error TN_SOURCE_DIR names the source tree, whose tests/support holds the servers
#endif

std::string UnixPath(const std::wstring& strPath)
{
    using UnixNameFn = char*(CDECL*)(const WCHAR*);
    // wine_get_unix_file_name is looked up at run time because only Wine's kernel32 has it;
    // elsewhere the lookup fails and the result is an empty string.
    const auto pfnUnixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!pfnUnixName)
        return {};
    char* pszUnix = pfnUnixName(strPath.c_str());
    if (!pszUnix)
        return {};
    std::string strUnix = pszUnix;
    // Wine returns the Unix name in a buffer from the process heap, which belongs to the caller,
    // so it is copied first and then freed.
    HeapFree(GetProcessHeap(), 0, pszUnix);
    return strUnix;
}

std::wstring MakeServedFolder(const std::wstring& strPrefix)
{
    wchar_t szTemp[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, szTemp) == 0)
        return std::wstring();
    // Wine reuses process ids from run to run; the tick count keeps runs apart.
    const std::wstring strFolder = std::wstring(szTemp) + strPrefix + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(GetTickCount64());
    // CreateDirectoryW fails on a folder that already exists, so a name that is taken counts as
    // failure rather than being shared.
    if (!CreateDirectoryW(strFolder.c_str(), nullptr) || !CreateDirectoryW((strFolder + L"\\www").c_str(), nullptr))
        return std::wstring();
    return strFolder;
}

std::string ReadBytes(const std::wstring& strPath)
{
    std::string bytes;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD nRead = 0;
    // The loop stops when ReadFile fails or reports 0 bytes at end of file; either way the bytes
    // read so far are returned.
    while (ReadFile(hFile, buffer, sizeof(buffer), &nRead, nullptr) && nRead)
        bytes.append(buffer, nRead);
    CloseHandle(hFile);
    return bytes;
}

bool WriteBytes(const std::wstring& strPath, const std::string& bytes)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    // A call that succeeds but writes fewer bytes than asked also counts as failure.
    const bool bOk = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr) &&
                     nWritten == bytes.size();
    CloseHandle(hFile);
    return bOk;
}

bool CLoopbackHttp::Start(const std::wstring& strRoot, const std::wstring& strWork, int nLifetimeSeconds)
{
    Stop();
    // Wine reuses process ids from run to run: the tick count keeps an earlier run's ports
    // file apart.
    const std::wstring strPortsFile =
        strWork + L"\\ports-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    const std::string strRootUnix = UnixPath(strRoot);
    const std::string strPortsUnix = UnixPath(strPortsFile);
    if (strRootUnix.empty() || strPortsUnix.empty())
        return false;
    // The script path is fixed at compile time by TN_SOURCE_DIR, and each byte of a Unix path
    // becomes one wide character.
    const std::wstring strCommandText = L"python3 \"" TN_SOURCE_DIR L"/tests/support/updater_servers.py\" --root \"" +
                                        std::wstring(strRootUnix.begin(), strRootUnix.end()) + L"\" --ports \"" +
                                        std::wstring(strPortsUnix.begin(), strPortsUnix.end()) + L"\" --lifetime " +
                                        std::to_wstring(nLifetimeSeconds);
    std::wstring strCommand = strCommandText;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Wine maps the Unix root to drive Z:, so this runs the host's /usr/bin/python3.
    if (!CreateProcessW(L"Z:\\usr\\bin\\python3", strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Both handles are closed at once; after this the servers are reached only through the ports
    // file.
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    m_strPortsFile = strPortsFile;
    const ULONGLONG nDeadline = GetTickCount64() + 20000;
    std::string ports;
    // The format parsed below puts "scripted" last, so the file counts as complete once that word
    // appears. Until then it is read again every 20 ms, for up to 20 s.
    while ((ports = ReadBytes(m_strPortsFile)).find("scripted") == std::string::npos) {
        if (GetTickCount64() >= nDeadline)
            return false;
        Sleep(20);
    }
    int nStock = 0;
    int nScripted = 0;
    // Expects text such as "stock 8000 scripted 8001". Any other text returns false with the ports
    // still 0, while m_strPortsFile stays set so that Stop can still delete the file.
    if (sscanf(ports.c_str(), "stock %d scripted %d", &nStock, &nScripted) != 2)
        return false;
    m_nStockPort = nStock;
    m_nScriptedPort = nScripted;
    return true;
}

void CLoopbackHttp::Stop()
{
    // The servers stop once their ports file is gone.
    if (!m_strPortsFile.empty())
        DeleteFileW(m_strPortsFile.c_str());
    m_strPortsFile.clear();
    m_nStockPort = 0;
    m_nScriptedPort = 0;
}
