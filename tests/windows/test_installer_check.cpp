// The check of a downloaded installer through the product's own module, on the samples that
// the build signs with the tests' PKI (its root trusted in the prefix): which files pass and
// why the others are refused (the log's reason, the file removed), the hold on a passed file
// until the shell has started it, and the mark of the web. Where Wine cannot answer as
// Windows does (it never checks the contents of a signed installer package), the test gives
// the module Windows' answer through its seam and shows the product's verdict on it.
#include <windows.h>

#include <objbase.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sys/Authenticode.h"
#include "tests/native/LogCapture.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/NotifierRun.h"
#include "tests/support/SignedSamples.h"
#include "ui/update/InstallerCheck.h"

namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr wchar_t kUrl[] = L"http://127.0.0.1:1/dl/setup.exe";

bool Exists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> FolderNames(const std::wstring& strFolder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring strName = data.cFileName;
        if (strName != L"." && strName != L"..")
            names.push_back(strName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return names;
}

class InstallerCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        // As on the updater's worker, whose thread has COM for the attachment services.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
        m_strFolder = MakeServedFolder(L"tn-installer-check");
        ASSERT_FALSE(m_strFolder.empty());
    }
    void TearDown() override
    {
        CInstallerCheck::s_pfnReadSignature = &XReadSignatureFacts;
        for (const std::wstring& strName : FolderNames(m_strFolder))
            DeleteFileW((m_strFolder + L"\\" + strName).c_str());
        RemoveDirectoryW((m_strFolder + L"\\www").c_str());
        RemoveDirectoryW(m_strFolder.c_str());
        CoUninitialize();
    }

    // The bytes stored as a download of the given name would be.
    std::wstring Store(const std::wstring& strName, const std::string& bytes)
    {
        const std::wstring strPath = m_strFolder + L"\\" + strName;
        EXPECT_TRUE(WriteBytes(strPath, bytes)) << "cannot store " << testing::PrintToString(strPath);
        return strPath;
    }

    // The log of what the check did, from the last TakeLog on.
    static std::vector<std::wstring> TakeLog() { return std::exchange(g_lines, {}); }

    std::wstring m_strFolder;

private:
    CLogCapture m_log{1};
};

std::wstring Sibling(const std::wstring& strName)
{
    const std::wstring strProgram = NotifierPath();
    return strProgram.substr(0, strProgram.rfind(L'\\')) + L"\\" + strName;
}

std::wstring ChainRefused(const wchar_t* pszErrors)
{
    return std::wstring(L"the signer's chain is not trusted (") + pszErrors + L")";
}

TEST_F(InstallerCheckTest, OnlyFilesSignedByThePublisherPass)
{
    struct Case {
        std::wstring strFile;  // the sample
        bool bTampered;        // one byte changed after signing
        std::wstring strReason;  // empty: passes
    };
    const Case cases[] = {
        {SignedSample(L"probe-publisher.exe"), false, L""},
        {SignedSample(L"probe-publisher.msi"), false, L""},
        // The product is signed by the name it requires.
        {NotifierPath(), false, L""},
        {Sibling(L"TessaroNotifier-" TN_PRODUCT_VERSION L"-setup.exe"), false, L""},
        {SignedSample(L"probe-unsigned.exe"), false, L"not signed (0x800B0100)"},
        {SignedSample(L"probe-unsigned.msi"), false, L"not signed (0x800B0100)"},
        {SignedSample(L"probe-publisher.exe"), true, L"changed after signing (0x80096010)"},
        {Sibling(L"TessaroNotifier-" TN_PRODUCT_VERSION L"-setup.exe"), true, L"changed after signing (0x80096010)"},
        {SignedSample(L"probe-untrusted.exe"), false, ChainRefused(L"0x00000020: untrusted root")},
        {SignedSample(L"probe-untrusted.msi"), false, ChainRefused(L"0x00000020: untrusted root")},
        {SignedSample(L"probe-expired.exe"), false, ChainRefused(L"0x00000001: not time valid")},
        {SignedSample(L"probe-serverauth.exe"), false, ChainRefused(L"0x00000010: not valid for code signing")},
        {SignedSample(L"probe-leaf-only.exe"), false, ChainRefused(L"0x00010000: incomplete")},
        {SignedSample(L"probe-noeku.exe"), false, L"the signer's certificate does not name code signing"},
        {SignedSample(L"probe-other.exe"), false,
         L"signed by \"Other Tessaro Test Publisher\" (\"Other Tessaro Test\"), not by \"Tessaro Test Publisher\" "
         L"(\"Tessaro Test\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.strFile) + (c.bTampered ? " changed" : ""));
        const std::string bytes = ReadBytes(c.strFile);
        ASSERT_FALSE(bytes.empty()) << "the sample was not built";
        const std::wstring strExtension = c.strFile.substr(c.strFile.rfind(L'.'));
        const std::wstring strPath = Store(L"setup" + strExtension, c.bTampered ? Tampered(bytes) : bytes);
        CInstallerCheck check;
        const bool bPassed = check.Check(strPath, kUrl);
        const std::vector<std::wstring> log = TakeLog();
        if (c.strReason.empty()) {
            EXPECT_TRUE(bPassed) << testing::PrintToString(log);
            EXPECT_THAT(log, Contains(L"CInstallerCheck::Check, " + strPath +
                                      L": signed by \"Tessaro Test Publisher\" (\"Tessaro Test\")."));
            EXPECT_TRUE(Exists(strPath));
        } else {
            EXPECT_FALSE(bPassed);
            EXPECT_THAT(log, Contains(L"CInstallerCheck::Check, " + strPath + L": NOK, " + c.strReason + L"."));
            EXPECT_EQ(check.RefusalText(), kNotSignedText);
            EXPECT_FALSE(Exists(strPath)) << "a refused file stays";
        }
    }
}

// From the check until the shell has started it, nobody may change, rename or delete the
// file; reading it is allowed, and the shell starts it.
TEST_F(InstallerCheckTest, APassedFileIsHeldUntilTheShellHasStartedIt)
{
    const std::wstring strPath = Store(L"setup.exe", ReadBytes(SignedSample(L"probe-publisher.exe")));
    CInstallerCheck check;
    ASSERT_TRUE(check.Check(strPath, kUrl));

    const HANDLE hWrite = CreateFileW(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(hWrite, INVALID_HANDLE_VALUE) << "opened for writing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (hWrite != INVALID_HANDLE_VALUE)
        CloseHandle(hWrite);
    EXPECT_FALSE(MoveFileExW(strPath.c_str(), (strPath + L".moved").c_str(), 0)) << "renamed";
    EXPECT_FALSE(DeleteFileW(strPath.c_str())) << "deleted";
    EXPECT_EQ(ReadBytes(strPath), ReadBytes(SignedSample(L"probe-publisher.exe"))) << "readers are let in";

    check.Open();
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(strPath + L".ran") == "ran\n"; }, 15000)) << "the shell did not start it";
    // Let go once started: the program may go when it has ended.
    EXPECT_TRUE(WaitUntil([&] { return DeleteFileW(strPath.c_str()) != FALSE; }, 15000));
}

// Windows reports TRUST_E_BAD_DIGEST for an installer package changed after signing; Wine 8
// accepts it (it never checks a package's contents). Given Windows' answer, the product
// refuses and removes it.
TEST_F(InstallerCheckTest, AChangedPackageIsRefusedOnWindowsAnswer)
{
    std::string bytes = ReadBytes(SignedSample(L"probe-publisher.msi"));
    const size_t nCabinet = bytes.find("MSCF");
    ASSERT_NE(nCabinet, std::string::npos);
    bytes[nCabinet + 200] ^= 0x55;
    const std::wstring strPath = Store(L"setup.msi", bytes);
    CInstallerCheck::s_pfnReadSignature = [](HANDLE hFile, const wchar_t* pszPath) {
        CSignatureFacts facts = XReadSignatureFacts(hFile, pszPath);
        facts.nTrustResult = 0x80096010;
        return facts;
    };
    CInstallerCheck check;
    EXPECT_FALSE(check.Check(strPath, kUrl));
    EXPECT_THAT(TakeLog(), Contains(L"CInstallerCheck::Check, " + strPath + L": NOK, changed after signing (0x80096010)."));
    EXPECT_FALSE(Exists(strPath));
}

// The stored file carries where it came from, where the system keeps it. Wine has no
// attachment services and no named streams: the check says so in the log (level 2) and
// leaves no file beside the download (a "name:stream" would make one there).
TEST_F(InstallerCheckTest, TheMarkOfTheWebIsKeptWhereTheSystemCanKeepIt)
{
    const std::wstring strPath = Store(L"setup.exe", ReadBytes(SignedSample(L"probe-publisher.exe")));
    CInstallerCheck check;
    ASSERT_TRUE(check.Check(strPath, kUrl));
    const std::vector<std::wstring> log = TakeLog();
    const bool bMarked = std::none_of(log.begin(), log.end(), [](const std::wstring& strLine) {
        return strLine.find(L"CInstallerCheck::MarkOfTheWeb") != std::wstring::npos;
    });
    if (bMarked) {
        const std::string stream = ReadBytes(strPath + L":Zone.Identifier");
        EXPECT_THAT(stream, HasSubstr("ZoneId=3\r\n"));
        EXPECT_THAT(stream, HasSubstr("HostUrl=http://127.0.0.1:1/dl/setup.exe\r\n"));
    } else {
        EXPECT_THAT(log, Contains(L"CInstallerCheck::MarkOfTheWeb, IAttachmentExecute::Save: NOK, 0x80040154; no named "
                                  L"streams."));
    }
    EXPECT_THAT(FolderNames(m_strFolder), testing::UnorderedElementsAre(L"www", L"setup.exe"));
}

}  // namespace
