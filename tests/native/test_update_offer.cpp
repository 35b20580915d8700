// CUpdateOffer: what the router's firmware and notifier offers store and show, what a click
// on an offer asks of the window, and the update section's visibility, tooltip and cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "logic/update/UpdateOffer.h"
#include "tests/native/LogCapture.h"

namespace {

// The English texts: a wrong string id shows as a wrong text.
constexpr wchar_t kNewFirmwareLink[] = L"New firmware is available. Click <a>here</a> to proceed.";
constexpr wchar_t kNewFirmwareAlert[] = L"New Firmware is available.";
constexpr wchar_t kUpgrading[] = L"Upgrading firmware...";
constexpr wchar_t kRebootLink[] = L"The router needs to be <a>rebooted</a> to complete upgrading.";
constexpr wchar_t kRebootAlert[] = L"The router needs to be rebooted to complete upgrading.";
constexpr wchar_t kNewNotifierLink[] = L"New Notifier is available. Click <a>here</a> to download and install it.";
constexpr wchar_t kNewNotifierAlert[] = L"New Notifier is available.";
constexpr wchar_t kUpgradeFirmwareTip[] = L"Upgrade firmware";
constexpr wchar_t kUpdateNotifierTip[] = L"Update Notifier";

constexpr wchar_t kOwnVersion[] = L"1.0.0.91";
constexpr wchar_t kNewVersion[] = L"1.0.0.92";
constexpr wchar_t kUpgradePage[] = L"http://10.0.0.138/index.cgi?active_page=page_wan_upgrade";
constexpr wchar_t kInstallerUrl[] = L"http://updates.example/notifier/Setup.exe";
// The line a capture made with 2 records when an offered notifier address is rejected.
constexpr wchar_t kNotWebAddress[] = L"CDlgMain::ReportSoftwareRequired: NOK, not a web address, ignored.";

using Lines = std::vector<std::wstring>;

// The administrator checks the window could pass: plain functions, as the real one is.
int g_nAdminChecks = 0;
// Stands for an administrator check that itself fails and leaves the flag unset. Every variant
// counts its calls in g_nAdminChecks, so a test can prove whether the offer consulted the check at
// all.
bool CheckFails(bool&)
{
    ++g_nAdminChecks;
    return false;
}
bool IsAdmin(bool& bIsAdmin)
{
    ++g_nAdminChecks;
    bIsAdmin = true;
    return true;
}
bool IsNotAdmin(bool& bIsAdmin)
{
    ++g_nAdminChecks;
    bIsAdmin = false;
    return true;
}

// Settings as start-up leaves them (status 1, nothing offered) and the offer on them.
class COfferHarness {
public:
    // A harness built inside a loop resets the shared call counter, so each case counts only its
    // own checks. The settings get the own version and the router's upgrade page address.
    COfferHarness()
    {
        m_settings.m_strVersion = kOwnVersion;
        m_settings.m_strUpgradeUrl = kUpgradePage;
        m_settings.m_nLiveUpdateStatus = kNoFirmwareUpdate;
        g_nAdminChecks = 0;
    }
    void OfferNotifier(const std::wstring& strUrl)
    {
        // The offer counts as taken only if it produces an alert; a failed ASSERT here leaves just
        // this helper.
        ASSERT_TRUE(m_offer.OnSoftwareRequired(kNewVersion, strUrl).alert.has_value());
    }

    CSettings m_settings;
    // m_settings is declared first, so it is built before the offer that is handed a reference to
    // it. The offer writes its state into these settings, which the tests read back.
    CUpdateOffer m_offer{m_settings};
};

class UpdateOfferTest : public ::testing::Test, protected COfferHarness {
protected:
    // The capture lives as long as each test, so g_lines holds what that test's calls log.
    CLogCapture m_log{1};
};

// pszPlain null: no alert.
void ExpectAlert(const CUpdateReport& report, const wchar_t* pszPlain, const wchar_t* pszLink)
{
    // An empty string, unlike null, still demands an alert, one whose plain text is empty, as the
    // clickable firmware and notifier alerts have.
    if (pszPlain == nullptr) {
        EXPECT_FALSE(report.alert.has_value());
        return;
    }
    ASSERT_TRUE(report.alert.has_value());
    EXPECT_EQ(report.alert->m_nKind, AlertUpdate);
    EXPECT_EQ(report.alert->m_strPlainText, pszPlain);
    EXPECT_EQ(report.alert->m_strLinkText, pszLink);
}

TEST_F(UpdateOfferTest, FreshOfferShowsNothingAndAClickDoesNothing)
{
    EXPECT_EQ(m_offer.GetLinkText(), L"-");
    EXPECT_FALSE(m_offer.IsSectionShown());
    EXPECT_EQ(m_offer.GetTooltipText(), L"");
    EXPECT_FALSE(m_offer.ShowsHandCursor());
    const CUpgradeAction action = m_offer.OnUpgradeLink(IsAdmin);
    EXPECT_FALSE(action.bClearUnseenEvents);
    EXPECT_EQ(action.nStep, UpgradeStep::None);
}

struct FirmwareCase {
    int32_t nBefore;  // the status reported first
    int32_t nStatus;
    // The status as logged in hexadecimal: a negative one shows as its 32-bit two's complement, -1
    // as 0xFFFFFFFF and -128 as 0xFFFFFF80.
    const wchar_t* pszLogged;
    bool bSetUnseen;
    const wchar_t* pszLink;
    const wchar_t* pszAlertPlain;  // null: no alert
    const wchar_t* pszAlertLink;
    UpgradeStep nClick;
    const wchar_t* pszTip;
};

TEST(UpdateOffer, FirmwareStatusSetsLinkAlertAndClick)
{
    // Statuses 2 and 4 are the clickable offers: link text, an alert with empty plain text and a
    // link text, the upgrade page on a click, and a tooltip. Status 3 shows the upgrading text as
    // a plain alert with no click. Statuses 1, 0, 5 and negatives blank the link and raise
    // nothing.
    const FirmwareCase cases[] = {
        {1, 2, L"0x2", true, kNewFirmwareLink, L"", kNewFirmwareAlert, UpgradeStep::OpenUpgradePage,
         kUpgradeFirmwareTip},
        {1, 3, L"0x3", false, kUpgrading, kUpgrading, L"", UpgradeStep::None, L""},
        {3, 4, L"0x4", true, kRebootLink, L"", kRebootAlert, UpgradeStep::OpenUpgradePage, kUpgradeFirmwareTip},
        {2, 1, L"0x1", false, L"", nullptr, nullptr, UpgradeStep::None, L""},
        {2, -1, L"0xFFFFFFFF", false, L"", nullptr, nullptr, UpgradeStep::None, L""},
        {1, -128, L"0xFFFFFF80", false, L"", nullptr, nullptr, UpgradeStep::None, L""},
        {4, 0, L"0x0", false, L"", nullptr, nullptr, UpgradeStep::None, L""},
        {1, 5, L"0x5", false, L"", nullptr, nullptr, UpgradeStep::None, L""},
    };
    for (const FirmwareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nBefore << " then " << c.nStatus);
        COfferHarness h;
        // The earlier status sets up a prior state, so each case shows the new status replacing
        // it; for example, 3 then 4 turns the upgrading text into the reboot link.
        h.m_offer.OnLiveUpdateStatus(c.nBefore);
        // Made after the first report, so g_lines holds only the second report's line.
        CLogCapture log(1);
        const CUpdateReport report = h.m_offer.OnLiveUpdateStatus(c.nStatus);
        EXPECT_EQ(g_lines, Lines{std::wstring(L"CDlgMain::ReportLiveUpdateStatus: ") + c.pszLogged});
        EXPECT_EQ(h.m_settings.m_nLiveUpdateStatus, c.nStatus);
        EXPECT_EQ(report.bSetUnseenEvents, c.bSetUnseen);
        EXPECT_EQ(report.strLinkText, std::wstring(c.pszLink));
        EXPECT_EQ(h.m_offer.GetLinkText(), c.pszLink);
        ExpectAlert(report, c.pszAlertPlain, c.pszAlertLink);
        // Any status but 1 shows the section, with an empty link for the unknown ones.
        EXPECT_EQ(h.m_offer.IsSectionShown(), c.nStatus != 1);
        EXPECT_EQ(h.m_offer.GetTooltipText(), c.pszTip);
        EXPECT_EQ(h.m_offer.ShowsHandCursor(), c.nClick != UpgradeStep::None);

        const CUpgradeAction action = h.m_offer.OnUpgradeLink(IsAdmin);
        EXPECT_EQ(action.nStep, c.nClick);
        EXPECT_EQ(action.bClearUnseenEvents, c.nClick != UpgradeStep::None);
        // A clickable firmware offer hands on the upgrade page address from the settings.
        EXPECT_EQ(action.strUrl, c.nClick == UpgradeStep::None ? L"" : kUpgradePage);
        // For none of these statuses does a firmware click consult the administrator check, even
        // with IsAdmin passed.
        EXPECT_EQ(g_nAdminChecks, 0);
        // The offer stays: a second click does the same.
        EXPECT_EQ(h.m_offer.OnUpgradeLink(IsAdmin).nStep, c.nClick);
    }
}

struct NotifierCase {
    int32_t nStatus;  // before the offer
    const wchar_t* pszVersion;
    bool bStored;
    bool bShown;  // link 114, alert 118, unseen events
};

TEST(UpdateOffer, NotifierOfferIsTakenOnlyWithoutFirmwareUpdate)
{
    // Only status 1 lets the offer be stored. It is shown only when the version differs from the
    // own one, so the own version or an empty one is stored yet raises no link, alert or mark.
    const NotifierCase cases[] = {
        {1, kNewVersion, true, true},   {1, L"1.0.0.90", true, true},  // older: versions are not ordered
        {1, kOwnVersion, true, false},  {1, L"", true, false},           {3, kNewVersion, false, false},
        {2, kNewVersion, false, false}, {-1, kNewVersion, false, false},
    };
    for (const NotifierCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nStatus << " " << testing::PrintToString(std::wstring(c.pszVersion)));
        COfferHarness h;
        h.m_offer.OnLiveUpdateStatus(c.nStatus);
        // Kept to prove that a refused or silent offer leaves the previous link text in place.
        const std::wstring strLinkBefore = h.m_offer.GetLinkText();
        CLogCapture log(1);
        const CUpdateReport report = h.m_offer.OnSoftwareRequired(c.pszVersion, kInstallerUrl);

        Lines expected{std::wstring(L"CDlgMain::ReportSoftwareRequired: VER=") + c.pszVersion + L", URL=" +
                       kInstallerUrl};
        // A refused offer logs a second, ignored! line after the details line.
        if (!c.bStored)
            expected.push_back(L"CDlgMain::ReportSoftwareRequired: ignored!");
        EXPECT_EQ(g_lines, expected);
        EXPECT_EQ(h.m_settings.m_strNotifierVersion, c.bStored ? c.pszVersion : L"");
        EXPECT_EQ(h.m_settings.m_strNotifierUrl, c.bStored ? kInstallerUrl : L"");
        // The notifier offer leaves the firmware status as it was.
        EXPECT_EQ(h.m_settings.m_nLiveUpdateStatus, c.nStatus);
        EXPECT_EQ(report.bSetUnseenEvents, c.bShown);
        if (c.bShown) {
            EXPECT_EQ(report.strLinkText, std::wstring(kNewNotifierLink));
            ExpectAlert(report, L"", kNewNotifierAlert);
            EXPECT_EQ(h.m_offer.GetTooltipText(), kUpdateNotifierTip);
        } else {
            EXPECT_FALSE(report.strLinkText.has_value());
            ExpectAlert(report, nullptr, nullptr);
            EXPECT_EQ(h.m_offer.GetLinkText(), strLinkBefore);
        }
        // The section shows for a displayed notifier offer or for any firmware status but 1.
        EXPECT_EQ(h.m_offer.IsSectionShown(), c.bShown || c.nStatus != 1);
    }
}

TEST(UpdateOffer, PendingMeansAnotherVersionIgnoringAsciiCase)
{
    // Pending needs a non-empty offered version that differs from the own one once A-Z are folded.
    // A trailing blank, another digit, or a non-ASCII letter in another case therefore counts as
    // different, as does an own version of -.
    struct {
        const wchar_t* pszOffered;
        const wchar_t* pszOwn;
        bool bPending;
    } const cases[] = {
        {L"", kOwnVersion, false},
        {kOwnVersion, kOwnVersion, false},
        {L"1.0.0.91-RC", L"1.0.0.91-rc", false},
        {L"V1.0.0.92", L"v1.0.0.91", true},
        {L"1.0.0.90", kOwnVersion, true},
        {L"1.0.0.91 ", kOwnVersion, true},
        {kNewVersion, L"-", true},
        {L"1.0.0.91-\x00C9", L"1.0.0.91-\x00E9", true},  // only A-Z fold
    };
    for (const auto& c : cases) {
        CSettings settings;
        settings.m_strNotifierVersion = c.pszOffered;
        settings.m_strVersion = c.pszOwn;
        EXPECT_EQ(IsNotifierUpdatePending(settings), c.bPending)
            << testing::PrintToString(std::wstring(c.pszOffered)) << " against "
            << testing::PrintToString(std::wstring(c.pszOwn));
    }
}

TEST_F(UpdateOfferTest, PendingNotifierOfferFreezesFirmwareStateUntilLinkLoss)
{
    // A notifier offer for another version is pending from here on.
    OfferNotifier(kInstallerUrl);
    g_lines.clear();
    // The status is logged, then ignored: the settings keep kNoFirmwareUpdate and the notifier
    // link text stays.
    const CUpdateReport report = m_offer.OnLiveUpdateStatus(2);
    EXPECT_EQ(g_lines,
              (Lines{L"CDlgMain::ReportLiveUpdateStatus: 0x2", L"CDlgMain::ReportLiveUpdateStatus: ignored!"}));
    EXPECT_EQ(m_settings.m_nLiveUpdateStatus, kNoFirmwareUpdate);
    EXPECT_FALSE(report.bSetUnseenEvents);
    EXPECT_FALSE(report.strLinkText.has_value());
    EXPECT_FALSE(report.alert.has_value());
    EXPECT_EQ(m_offer.GetLinkText(), kNewNotifierLink);

    // Link loss clears the notifier offer, so the same status 2 is now taken and shows the
    // firmware link.
    m_offer.OnLinkLost();
    EXPECT_EQ(m_offer.OnLiveUpdateStatus(2).strLinkText, std::wstring(kNewFirmwareLink));
    EXPECT_EQ(m_settings.m_nLiveUpdateStatus, 2);
}

TEST_F(UpdateOfferTest, ReportLinesAreDetailsOnly)
{
    // A capture made with 2 records none of these calls' lines, not even the ignored! ones.
    CLogCapture warnings(2);
    m_offer.OnSoftwareRequired(kNewVersion, kInstallerUrl);
    m_offer.OnLiveUpdateStatus(2);
    m_offer.OnLinkLost();
    m_offer.OnLiveUpdateStatus(3);
    // Status 3 is now stored, so this offer is refused.
    m_offer.OnSoftwareRequired(kNewVersion, kInstallerUrl);
    EXPECT_EQ(g_lines, Lines{});
}

TEST_F(UpdateOfferTest, RepeatedNotifierOfferAlertsAgain)
{
    // The same version offered twice is not deduplicated: each offer sets the mark and alerts
    // again.
    for (int i = 0; i < 2; ++i) {
        const CUpdateReport report = m_offer.OnSoftwareRequired(kNewVersion, kInstallerUrl);
        EXPECT_TRUE(report.bSetUnseenEvents);
        ExpectAlert(report, L"", kNewNotifierAlert);
    }
}

TEST(UpdateOffer, NotifierClickGoesByTheTextAfterTheLastDot)
{
    // The click runs the updater only when the text after the last dot is exe or msi in any case;
    // for get?file=setup.Exe that text is Exe. A query or fragment after the extension, a second
    // extension, or no dot after the host leaves another text, and the address opens in the
    // browser.
    const std::pair<const wchar_t*, UpgradeStep> cases[] = {
        {L"http://updates.example/notifier/Setup.exe", UpgradeStep::RunUpdater},
        {L"http://updates.example/notifier/setup.EXE", UpgradeStep::RunUpdater},
        {L"https://updates.example/notifier/setup.msi", UpgradeStep::RunUpdater},
        {L"HTTPS://updates.example/notifier/setup.MSI", UpgradeStep::RunUpdater},
        {L"http://updates.example/get?file=setup.Exe", UpgradeStep::RunUpdater},
        {L"http://updates.example/notifier/setup.zip", UpgradeStep::OpenInBrowser},
        {L"http://updates.example/notifier/setup.exe?lang=en", UpgradeStep::OpenInBrowser},
        {L"http://updates.example/notifier/setup.msi#top", UpgradeStep::OpenInBrowser},
        {L"http://updates.example/notifier/setup.exe.txt", UpgradeStep::OpenInBrowser},
        {L"http://updates.example/notifier/exe", UpgradeStep::OpenInBrowser},
        {L"http://10.0.0.1/download", UpgradeStep::OpenInBrowser},
        {L"http://updates", UpgradeStep::OpenInBrowser},
    };
    for (const auto& [pszUrl, nStep] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pszUrl)));
        COfferHarness h;
        h.OfferNotifier(pszUrl);
        CLogCapture warnings(2);
        const CUpgradeAction action = h.m_offer.OnUpgradeLink(IsAdmin);
        // A click on these offers clears the unseen events, whichever step follows.
        EXPECT_TRUE(action.bClearUnseenEvents);
        EXPECT_EQ(action.nStep, nStep);
        // The address is handed on exactly as offered.
        EXPECT_EQ(action.strUrl, pszUrl);
        EXPECT_EQ(g_lines, Lines{});
        // A click leaves the offer actionable.
        EXPECT_EQ(h.m_offer.GetLinkText(), kNewNotifierLink);
    }
}

// The address is what a click hands on: an offer without a web address announces nothing
// (no alert, no link, no attention mark) and stores nothing, so neither the shell nor the
// updater ever gets it; an offer taken before it stays as it was.
TEST(UpdateOffer, NotifierOfferWithoutAWebAddressIsOnlyLogged)
{
    // Rejected here: other schemes, local and share paths, a bare name, a scheme without slashes,
    // an empty address, and addresses holding a quote or a space.
    const wchar_t* const cases[] = {
        L"file:///C:/Windows/System32/calc.exe",
        L"C:\\Windows\\System32\\calc.exe",
        L"\\\\server\\share\\setup.msi",
        L"setup.exe",
        L"ftp://updates.example/setup.exe",
        L"http:setup.exe",
        L"",
        L"http://updates.example/setup.exe\" /S",
        L"http://updates.example/my setup.exe",
    };
    for (const wchar_t* pszUrl : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pszUrl)));
        // Each address is tried with and without a previously taken offer, which must survive the
        // rejection.
        for (const bool bOfferBefore : {false, true}) {
            COfferHarness h;
            if (bOfferBefore)
                h.OfferNotifier(kInstallerUrl);
            const std::wstring strLinkBefore = h.m_offer.GetLinkText();
            CLogCapture warnings(2);
            const CUpdateReport report = h.m_offer.OnSoftwareRequired(L"9.9.9.9", pszUrl);
            EXPECT_FALSE(report.bSetUnseenEvents);
            EXPECT_FALSE(report.strLinkText.has_value());
            EXPECT_FALSE(report.alert.has_value());
            EXPECT_EQ(g_lines, Lines{kNotWebAddress});
            EXPECT_EQ(h.m_offer.GetLinkText(), strLinkBefore);
            EXPECT_EQ(h.m_settings.m_strNotifierUrl, bOfferBefore ? kInstallerUrl : L"");
            const CUpgradeAction action = h.m_offer.OnUpgradeLink(IsAdmin);
            // The click still finds the earlier offer's address, or none.
            EXPECT_EQ(action.strUrl, bOfferBefore ? kInstallerUrl : L"");
        }
    }
}

struct QuestionCase {
    // Returns whether the check worked and, when it did, sets the flag, as the three variants
    // above show.
    IsAdministratorFn pfnCheck;
    const wchar_t* pszUrl;
    bool bAsked;
    bool bAnswer;  // when asked
    UpgradeStep nStep;
};

TEST(UpdateOffer, NonAdministratorIsAskedBeforeTheExtensionTest)
{
    constexpr wchar_t kPageUrl[] = L"http://updates.example/notifier/download.html";
    // The question comes only when the check succeeds and says not an administrator. A failing
    // check or a null one goes straight to the extension test, as for an administrator. After a
    // yes, the extension picks the step; a no ends with None and no address.
    const QuestionCase cases[] = {
        {IsAdmin, kInstallerUrl, false, false, UpgradeStep::RunUpdater},
        {CheckFails, kInstallerUrl, false, false, UpgradeStep::RunUpdater},
        {nullptr, kInstallerUrl, false, false, UpgradeStep::RunUpdater},
        {IsNotAdmin, kInstallerUrl, true, true, UpgradeStep::RunUpdater},
        {IsNotAdmin, kPageUrl, true, true, UpgradeStep::OpenInBrowser},
        {IsNotAdmin, kInstallerUrl, true, false, UpgradeStep::None},
        {IsNotAdmin, kPageUrl, true, false, UpgradeStep::None},
    };
    for (const QuestionCase& c : cases) {
        // The case's index in the array, for the failure trace.
        SCOPED_TRACE(testing::Message() << (&c - cases));
        COfferHarness h;
        CLogCapture log(1);
        h.OfferNotifier(c.pszUrl);
        CUpgradeAction action = h.m_offer.OnUpgradeLink(c.pfnCheck);
        EXPECT_TRUE(action.bClearUnseenEvents);
        // A null check is not called; any other is called exactly once per click.
        EXPECT_EQ(g_nAdminChecks, c.pfnCheck != nullptr ? 1 : 0);
        if (c.bAsked) {
            ASSERT_EQ(action.nStep, UpgradeStep::AskAdministrator);
            action = h.m_offer.OnAdministratorAnswer(c.bAnswer);
            // The click already cleared the unseen events, so the answer does not.
            EXPECT_FALSE(action.bClearUnseenEvents);
        }
        EXPECT_EQ(action.nStep, c.nStep);
        EXPECT_EQ(action.strUrl, c.nStep == UpgradeStep::None ? L"" : c.pszUrl);
    }
}

TEST_F(UpdateOfferTest, AnswerFindsNothingWhenTheOfferWentMeanwhile)
{
    OfferNotifier(kInstallerUrl);
    // A non-administrator's click leaves the offer waiting for an answer.
    ASSERT_EQ(m_offer.OnUpgradeLink(IsNotAdmin).nStep, UpgradeStep::AskAdministrator);
    // The question's message loop handled a link loss.
    m_offer.OnLinkLost();
    g_lines.clear();
    // The answer finds no offer, so no step follows and nothing is logged.
    const CUpgradeAction action = m_offer.OnAdministratorAnswer(true);
    EXPECT_EQ(action.nStep, UpgradeStep::None);
    EXPECT_EQ(g_lines, Lines{});
}

TEST_F(UpdateOfferTest, LinkLossResetsTheStateButLeavesTheLink)
{
    // Both rounds use the same fixture: the second starts from the state the first link loss left.
    for (bool bNotifier : {true, false}) {
        SCOPED_TRACE(bNotifier ? "notifier offer" : "firmware offer");
        if (bNotifier)
            OfferNotifier(kInstallerUrl);
        else
            m_offer.OnLiveUpdateStatus(4);
        const std::wstring strLink = m_offer.GetLinkText();
        m_offer.OnLinkLost();
        EXPECT_EQ(m_settings.m_nLiveUpdateStatus, kNoFirmwareUpdate);
        EXPECT_EQ(m_settings.m_strNotifierVersion, L"");
        EXPECT_EQ(m_settings.m_strNotifierUrl, L"");
        // Link loss resets the settings only; the link text shown stays as it was.
        EXPECT_EQ(m_offer.GetLinkText(), strLink);
        EXPECT_FALSE(m_offer.IsSectionShown());
        // The leftover link still clears the unseen events, and finds no offer.
        const CUpgradeAction action = m_offer.OnUpgradeLink(IsNotAdmin);
        EXPECT_TRUE(action.bClearUnseenEvents);
        EXPECT_EQ(action.nStep, UpgradeStep::None);
        EXPECT_EQ(g_nAdminChecks, 0);
    }
}

}  // namespace
