// A file written under a temporary name beside the name it is meant to have, which it
// takes only once it is whole: nothing of that name is ever seen half written, and a file
// that already has the name stays as it is until the new one replaces it. A pending file
// that is not committed is removed when it goes, whatever ended it (an exception, a
// cancel). Failures raise CFileException.
#pragma once
#include <windows.h>

#include <string>

#include "framework/File.h"

class CPendingFile {
public:
    // Creates an empty file of a new name in the folder of strFinalPath (GetTempFileNameW),
    // opened for writing, not shared. Throws CFileException.
    explicit CPendingFile(std::wstring strFinalPath);
    // Closes and removes the file unless Commit has given it its name.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    // Writes all nCount bytes; throws CFileException.
    void Write(const void* pBuffer, UINT nCount);
    // Closes the file and gives it the final name, replacing a file of that name
    // (MoveFileExW with MOVEFILE_REPLACE_EXISTING). Throws CFileException; the file then
    // stays pending and goes with the object.
    void Commit();

    const std::wstring& GetTempPath() const { return m_strTempPath; }
    const std::wstring& GetFinalPath() const { return m_strFinalPath; }

private:
    std::wstring m_strFinalPath;
    std::wstring m_strTempPath;
    CFile m_file;
    bool m_bCommitted = false;
};
