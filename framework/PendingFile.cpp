#include "framework/PendingFile.h"

#include <utility>

#include "framework/FileException.h"

namespace {

// The folder part of a path, with its last separator ("\" for a file in the root folder
// of the current drive); "." when the path has none.
std::wstring FolderOf(const std::wstring& strPath)
{
    const size_t nSeparator = strPath.find_last_of(L"\\/");
    return nSeparator == std::wstring::npos ? std::wstring(L".") : strPath.substr(0, nSeparator + 1);
}

}  // namespace

CPendingFile::CPendingFile(std::wstring strFinalPath) : m_strFinalPath(std::move(strFinalPath))
{
    const std::wstring strFolder = FolderOf(m_strFinalPath);
    wchar_t szTemp[MAX_PATH] = {};
    // Makes the file, so that the name is ours; the same folder, so that the final rename
    // moves no data and cannot fail for want of space.
    if (!GetTempFileNameW(strFolder.c_str(), L"TN", 0, szTemp))
        AfxThrowFileException(XLastError(), strFolder);
    m_strTempPath = szTemp;
    try {
        m_file = CFile(m_strTempPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    } catch (...) {
        CFile::Remove(m_strTempPath.c_str());
        throw;
    }
}

CPendingFile::~CPendingFile()
{
    if (m_bCommitted)
        return;
    m_file = CFile();
    CFile::Remove(m_strTempPath.c_str());
}

void CPendingFile::Write(const void* pBuffer, UINT nCount)
{
    m_file.Write(pBuffer, nCount);
}

void CPendingFile::Commit()
{
    m_file.Close();
    if (!MoveFileExW(m_strTempPath.c_str(), m_strFinalPath.c_str(), MOVEFILE_REPLACE_EXISTING))
        AfxThrowFileException(XLastError(), m_strFinalPath);
    m_bCommitted = true;
}
