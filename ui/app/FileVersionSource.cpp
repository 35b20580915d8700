/*
 * Fills the product version from the running executable's version resource, high word before low
 * word; on failure the version is left untouched.
 */
#include "ui/app/FileVersionSource.h"

#include "sys/SysWrappers.h"

bool CFileVersionSource::GetProductVersion(CProductVersion& version)
{
    VS_FIXEDFILEINFO info;
    if (!XGetFileVersion(nullptr, &info))
        return false;
    version = {HIWORD(info.dwProductVersionMS), LOWORD(info.dwProductVersionMS), HIWORD(info.dwProductVersionLS),
               LOWORD(info.dwProductVersionLS)};
    return true;
}
