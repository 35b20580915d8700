/*
 * Opens a file with CreateFileW, unshared, turning the open flags into access and disposition.
 * Every failure throws CFileException with the file's name.
 */
#include "framework/File.h"

#include "framework/FileException.h"

CFile::WriteFileFn CFile::s_pfnWriteFile = &::WriteFile;

CFile::CFile(const wchar_t* pszFileName, UINT nOpenFlags) : m_strFileName(pszFileName ? pszFileName : L"")
{
    DWORD nAccess = GENERIC_READ;
    // modeWrite wins when both write flags are set; with neither set, the file is opened for
    // reading only.
    if (nOpenFlags & modeWrite)
        nAccess = GENERIC_WRITE;
    else if (nOpenFlags & modeReadWrite)
        nAccess = GENERIC_READ | GENERIC_WRITE;
    const DWORD nDisposition = (nOpenFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE hFile =
        CreateFileW(m_strFileName.c_str(), nAccess, 0, nullptr, nDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        AfxThrowFileException(XLastError(), m_strFileName);
    m_hFile.Reset(hFile);
}

void CFile::Write(const void* pBuffer, UINT nCount)
{
    const BYTE* pBytes = static_cast<const BYTE*>(pBuffer);
    // WriteFile may write fewer bytes than asked, so the loop continues from where it stopped. A
    // write of zero bytes would loop forever, so it is thrown as a fault.
    while (nCount > 0) {
        DWORD nWritten = 0;
        if (!s_pfnWriteFile(m_hFile.Get(), pBytes, nCount, &nWritten, nullptr))
            AfxThrowFileException(XLastError(), m_strFileName);
        if (nWritten == 0)
            AfxThrowFileException(ERROR_WRITE_FAULT, m_strFileName);
        pBytes += nWritten;
        nCount -= nWritten;
    }
}

void CFile::Close()
{
    if (!m_hFile.IsValid())
        return;
    // Detached first, so a failed CloseHandle that throws leaves no handle for the destructor to
    // close again.
    const HANDLE hFile = m_hFile.Detach();
    if (!CloseHandle(hFile))
        AfxThrowFileException(XLastError(), m_strFileName);
}

bool CFile::Remove(const wchar_t* pszFileName)
{
    return DeleteFileW(pszFileName) != FALSE;
}
