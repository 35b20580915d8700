// The registry profile store of the application object and the settings read through it,
// with the version of this binary's own version resource. The profile uses an application
// name of its own, so the program's real settings in this prefix are never touched.
#include <windows.h>

#include <gmock/gmock.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "framework/WinApp.h"
#include "ui/app/FileVersionSource.h"
#include "ui/app/ProfileSettingsStore.h"

namespace {

// Passed to every CWinApp here; with the registry key set to "Vantrel" the profile lives under
// kAppKey, which SetUp and TearDown delete whole.
const wchar_t kTestAppName[] = L"Tessaro Notifier Test";
const wchar_t kAppKey[] = L"Software\\Vantrel\\Tessaro Notifier Test";
// The "Common" section's key, read and written directly so a test sees the stored type and bytes
// apart from what the profile reads back.
const wchar_t kCommonKey[] = L"Software\\Vantrel\\Tessaro Notifier Test\\Common";

// True only if the key opens for reading; the handle is closed again, and nothing is created.
bool KeyExists(const wchar_t* pszPath)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, pszPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// nType stays REG_NONE and data empty when the key or value is absent, which is how a test shows
// nothing was written.
struct StoredValue {
    DWORD nType = REG_NONE;
    std::vector<BYTE> data;
};

StoredValue ReadCommonValue(const wchar_t* pszName)
{
    StoredValue value;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kCommonKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return value;
    // The first query has no buffer and only reports the size; the second reads into a buffer of
    // that size.
    DWORD nSize = 0;
    if (RegQueryValueExW(hKey, pszName, nullptr, &value.nType, nullptr, &nSize) == ERROR_SUCCESS) {
        value.data.resize(nSize);
        RegQueryValueExW(hKey, pszName, nullptr, &value.nType, value.data.data(), &nSize);
    }
    RegCloseKey(hKey);
    return value;
}

// Includes the terminating null, as a REG_SZ written with its terminator holds it: L"-5" gives
// three wchar_t, six bytes.
std::vector<BYTE> SzBytes(const wchar_t* psz)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(psz);
    return std::vector<BYTE>(p, p + (wcslen(psz) + 1) * sizeof(wchar_t));
}

// A failed key creation ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test too.
void WriteCommonValue(const wchar_t* pszName, DWORD nType, const std::vector<BYTE>& data)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCommonKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(hKey, pszName, 0, nType, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(hKey);
}

// Starts and ends every test without the test application's profile.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        // The registry key is what gives the application a profile; without it reads give defaults
        // and writes fail.
        m_app.SetRegistryKey(L"Vantrel");
    }
    void TearDown() override
    {
        // One test points the settings at its own locals; clearing them leaves no pointer to
        // objects already gone.
        CSettings::SetStore(nullptr, nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
    }

    CWinApp m_app{kTestAppName};
};

TEST(WinAppName, IsTheApplicationTitleOfTheOwnModuleUnlessGiven)
{
    // Without a name, the module gives it, expected to be the program's title.
    CWinApp app;
    EXPECT_EQ(app.GetAppName(), L"Tessaro Notifier");
    CWinApp named(L"Other");
    EXPECT_EQ(named.GetAppName(), L"Other");
}

TEST_F(ProfileTest, ReadingCreatesTheKeyPathAndGivesTheDefault)
{
    ASSERT_FALSE(KeyExists(kAppKey));
    EXPECT_EQ(m_app.GetProfileString(L"Common", L"RouterAddress", L"192.168.1.1:1337"), L"192.168.1.1:1337");
    EXPECT_TRUE(KeyExists(kCommonKey));
    // The default is not written back.
    EXPECT_EQ(ReadCommonValue(L"RouterAddress").nType, static_cast<DWORD>(REG_NONE));
}

TEST_F(ProfileTest, StoredValuesReadAsTextOnlyWhenTheyAreStrings)
{
    struct Row {
        const char* name;
        DWORD nType;
        std::vector<BYTE> data;
        const wchar_t* pszRead;
    };
    const DWORD nNumber = 1337;
    const BYTE* pNumber = reinterpret_cast<const BYTE*>(&nNumber);
    // Every row overwrites the same value. Expandable text is not expanded, and four bytes without
    // a terminator still read as two characters.
    const Row rows[] = {
        {"text", REG_SZ, SzBytes(L"10.0.0.138:1337"), L"10.0.0.138:1337"},
        {"empty text is not the default", REG_SZ, SzBytes(L""), L""},
        {"stored without terminator", REG_SZ, {'a', 0, 'b', 0}, L"ab"},
        {"expandable text as stored", REG_EXPAND_SZ, SzBytes(L"%TEMP%:1"), L"%TEMP%:1"},
        {"number", REG_DWORD, std::vector<BYTE>(pNumber, pNumber + sizeof(nNumber)), L"dflt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(WriteCommonValue(L"Value", row.nType, row.data));
        EXPECT_EQ(m_app.GetProfileString(L"Common", L"Value", L"dflt"), row.pszRead);
    }
}

TEST_F(ProfileTest, WrittenTextIsAStringValueThatReadsBack)
{
    EXPECT_TRUE(m_app.WriteProfileString(L"Common", L"LastReceivedSmsId", L"-5"));
    const StoredValue value = ReadCommonValue(L"LastReceivedSmsId");
    EXPECT_EQ(value.nType, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, SzBytes(L"-5"));
    EXPECT_EQ(m_app.GetProfileString(L"Common", L"LastReceivedSmsId", L"0"), L"-5");
}

TEST_F(ProfileTest, WithoutARegistryKeyThereIsNoProfile)
{
    CWinApp app(kTestAppName);
    EXPECT_EQ(app.GetProfileString(L"Common", L"RouterAddress", L"dflt"), L"dflt");
    EXPECT_FALSE(app.WriteProfileString(L"Common", L"RouterAddress", L"x:1"));
    EXPECT_FALSE(KeyExists(kAppKey));
}

TEST_F(ProfileTest, SettingsReadAndWriteThroughTheProfileWithTheProgramsVersion)
{
    ASSERT_NO_FATAL_FAILURE(WriteCommonValue(L"RouterAddress", REG_SZ, SzBytes(L"10.0.0.138:1337")));
    // Beyond a signed 32-bit number; expected to read as 2147483647, the largest one.
    ASSERT_NO_FATAL_FAILURE(WriteCommonValue(L"LastMissedCallId", REG_SZ, SzBytes(L"4294967295")));
    CProfileSettingsStore store(m_app);
    CFileVersionSource version;
    // Set before Init, which reads through the store.
    CSettings::SetStore(&store, &version);

    CSettings settings;
    ASSERT_TRUE(settings.Init());
    // RouterAddress is split at its colon; the absent LastReceivedSmsId gives 0, and the upgrade
    // link is built on the address.
    EXPECT_EQ(settings.m_strIpAddress, L"10.0.0.138");
    EXPECT_EQ(settings.m_nPort, 1337);
    EXPECT_EQ(settings.m_nLastReceivedSmsId, 0);
    EXPECT_EQ(settings.m_nLastMissedCallId, 2147483647);
    EXPECT_EQ(settings.m_strVersion, L"1.0.0.91");  // the product version, not the file version 9.9.9.9
    EXPECT_EQ(settings.m_strUpgradeUrl, L"http://10.0.0.138/index.cgi?active_page=page_wan_upgrade");

    EXPECT_TRUE(settings.SetLastReceivedSmsId(-5));
    EXPECT_TRUE(settings.SetLastMissedCallId(2147483647));
    EXPECT_EQ(ReadCommonValue(L"LastReceivedSmsId").data, SzBytes(L"-5"));
    EXPECT_EQ(ReadCommonValue(L"LastMissedCallId").data, SzBytes(L"2147483647"));
}

}  // namespace
