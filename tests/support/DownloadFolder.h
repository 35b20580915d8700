// Where the updater stores its downloads, as the tests look at it from outside: the local
// application data's "Tessaro Notifier" folder, and the temporary files a download keeps
// there until it is whole.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

std::wstring UpdaterDownloadFolder();
// The names of the temporary files of downloads in the folder (running, or left behind).
std::vector<std::wstring> PendingDownloads();
// A file's size, -1 if it does not exist.
LONGLONG FileSize(const std::wstring& strPath);
