/*
 * Feeds configuration lines one at a time through ReadConfigLine and checks the global settings
 * they leave behind. Each entry of one table holds the lines, a check and the kind of file they
 * come from. The loop at the end resets the globals, reads the lines of the entry in order with
 * one context, then runs the check. As the results live in globals, a case is independent of its
 * neighbours only through that reset.
 */
#include "engine/core/file/ConfigSection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/logs/History.h"
#include "engine/core/schedule/Holidays.h"
#include "engine/core/Tables.h"

namespace {

// Puts the globals back to known values, first through the engine's own two reset calls and then
// field by field. A setting that a new case checks must be covered here, or a value from an
// earlier case can make the check pass.
void ResetEveryConfigValue() {
    FreeEngineTables();
    ResetConfigBeforeRead();
    CentralAddress.clear();
    OwnAddress.clear();
    // Starts at a port other than 0, so the case that expects 0 for an HDWIP line without a port
    // shows that the line itself wrote it.
    OwnRpcPort = 2110;
    GroupsText.clear();
    CcMaxT = CcMinT = 0.0;
    CcManTd = 0;
    HeatProfiles = {};
    SmsCode.clear();
    VpnToken.clear();
    VpnSubdomain.clear();
    VpnServer.clear();
    AppSignOn.clear();
    HistoryToService = false;
    PfHistText.clear();
    PfWriteText.clear();
    HolidaySettings = {};
    AlarmMailAddress.clear();
    AlarmObjectName.clear();
    NoCentralRegistration = false;
}

// The check takes no arguments because it reads the globals. The source defaults to the engine
// file, so just the add-on case at the end of the table has to name one.
struct ConfigCase {
    std::vector<std::string> lines;
    std::function<void()> check;
    ConfigSource source = ConfigSource::EngineFile;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + " | ";
    return text;
}

TEST(ConfigSectionTest, Keys) {
    // Longer than the limits checked below, which are 31 characters for addresses and 254 for
    // PfHistText.
    const std::string longText(300, 'a');
    const std::vector<ConfigCase> cases = {
        {{"HDWIP=192.168.0.5;192.168.0.10;2111]"},
         [] {
             EXPECT_EQ(CentralAddress, "192.168.0.5");
             EXPECT_EQ(OwnAddress, "192.168.0.10");
             EXPECT_EQ(OwnRpcPort, 2111);
         }},
        {{"HDWIP=192.168.0.5]"}, [] { EXPECT_EQ(OwnRpcPort, 0); }},
        {{"HDWIP=" + longText + ";" + longText + "]"},
         [] {
             // Each address is cut to 31 characters on its own, and the second still begins after
             // the semicolon although the first was too long.
             EXPECT_EQ(CentralAddress, std::string(31, 'a'));
             EXPECT_EQ(OwnAddress, std::string(31, 'a'));
         }},
        {{"HIC=2]", "HIF=0;CCU;10;192.168.0.5;2001;6000]", "HIF=1;EnO;60;127.0.0.1;15114;14000;x]"},
         [] {
             // ASSERT_EQ leaves the lambda on a mismatch, before the lines below index slots that
             // might not exist.
             ASSERT_EQ(IfCount(), 2);
             // Two slots exist but one counts as central: type 10 does, type 60 does not, and
             // neither does type 70 in the next case.
             EXPECT_EQ(CentralIfCount, 1);
             EXPECT_EQ(IfTable[0]->Name, "CCU");
             EXPECT_EQ(IfTable[0]->Type, 10);
             EXPECT_EQ(IfTable[0]->Port, 2001);
             EXPECT_EQ(IfTable[0]->Kind, 6000);
             EXPECT_EQ(IfTable[0]->ExtraText, "");
             EXPECT_EQ(IfTable[1]->Address, "127.0.0.1");
             EXPECT_EQ(IfTable[1]->ExtraText, "x");
             EXPECT_EQ(IfTable[1]->RegistrationState, 0);
         }},
        {{"HIC=1]", "HIF=1;A;10]", "HIF=-1;B;10]", "HIF=0;C;70;" + longText + "]"},
         [] {
             // HIC=1 gives the single slot 0, so the lines for index 1 and index -1 are dropped
             // and only C is stored.
             ASSERT_EQ(IfCount(), 1);
             EXPECT_EQ(IfTable[0]->Name, "C");
             EXPECT_EQ(IfTable[0]->Address, std::string(31, 'a'));
             EXPECT_EQ(CentralIfCount, 0);
         }},
        {{"HIF=0;A;10]"}, [] { EXPECT_EQ(IfCount(), 0); }}, // no HIC=: no slots
        {{"HIC=2]", "HIF=1;A;10]"}, [] { EXPECT_FALSE(IfTable[0]); }},
        {{"HEATPR=0,2/0,3;0,5/0,5]"},
         [] {
             // A semicolon separates the profiles, a slash separates low from high, and the comma
             // is a decimal mark: 0,2/0,3 gives 0.2 and 0.3.
             EXPECT_DOUBLE_EQ(HeatProfiles[0].Low, 0.2);
             EXPECT_DOUBLE_EQ(HeatProfiles[0].High, 0.3);
             EXPECT_DOUBLE_EQ(HeatProfiles[1].Low, 0.5);
             EXPECT_DOUBLE_EQ(HeatProfiles[1].High, 0.5);
             for (int k = 2; k < 7; ++k)
                 EXPECT_EQ(HeatProfiles[k].Low + HeatProfiles[k].High, 0.0);
         }},
        {{"HEATPR=1/2;3]", "CCMAXT=30,5]", "CCMINT=4.5]"},
         [] {
             // The second profile is just 3, without a slash, so the number becomes Low and High
             // is 0.
             EXPECT_DOUBLE_EQ(HeatProfiles[1].Low, 3.0);
             EXPECT_DOUBLE_EQ(HeatProfiles[1].High, 0.0);
             // Comma and point both work as decimal mark: 30,5 gives 30.5 and 4.5 stays 4.5.
             EXPECT_DOUBLE_EQ(CcMaxT, 30.5);
             EXPECT_DOUBLE_EQ(CcMinT, 4.5);
         }},
        {{"CCMANTD=90]"}, [] { EXPECT_EQ(CcManTd, 5400); }},
        {{"CCMANTD=99999999999]"}, [] { EXPECT_EQ(CcManTd, 2147483647); }},
        {{"SQLHIST=2]"}, [] { EXPECT_FALSE(HistoryToService); }},
        {{"SQLHIST=1]", "SQLHIST=0]"}, [] { EXPECT_TRUE(HistoryToService); }},
        {{"SQLADDR=" + longText + "]", "PFHIST=" + longText + "]", "PFWRITE=w/]"},
         [] {
             EXPECT_EQ(HistoryServiceHost, std::string(31, 'a'));
             EXPECT_EQ(PfHistText, std::string(254, 'a'));
             EXPECT_EQ(PfWriteText, "w/");
         }},
        {{"LIMSTART=600;x]", "NOHDWREQ=2;]"},
         [] {
             // The number ends at the semicolon, and the text after it does not spoil the value.
             EXPECT_EQ(LimStart, 600);
             EXPECT_EQ(NoHdwReq, 2);
         }},
        {{"SAVEVAL=1]"}, [] { EXPECT_TRUE(SaveValues); }},
        {{"SAVEVAL=yes]"}, [] { EXPECT_FALSE(SaveValues); }},
        {{"USRCNT=1]", "User=a;1]", "User=b;2]"},
         [] { EXPECT_EQ(UserLines, std::vector<std::string>{"User=a;1]"}); }},
        {{"User=a;1]"}, [] { EXPECT_EQ(UserCount(), 0); }},
        {{"NOHOMEMATIC"}, [] { EXPECT_TRUE(NoCentralRegistration); }},
        {{"NOHOMEMATIC=1", "NOHOMEMATIC ", "GROUPS=NOHOMEMATIC]"},
         [] { EXPECT_FALSE(NoCentralRegistration); }},
        {{"ALARMOBJ=K\xFC"
          "che]",
          "ALARMMAILADDR=a@b.c]"},
         [] {
             // The object name is upper-cased, including the single-byte umlaut FC, which becomes
             // DC; the mail address keeps its case. The literals are split because the letter c
             // after the escape would be read as another hex digit.
             EXPECT_EQ(AlarmObjectName, "K\xDC"
                                        "CHE");
             EXPECT_EQ(AlarmMailAddress, "a@b.c");
         }},
        {{"PUBHOLIS=NJ;OM]", "FREEDAYS=2024-12-24]", "VER=1;Demo;2020]", "GROUPS=a;b]"},
         [] {
             EXPECT_EQ(HolidaySettings.PublicHolidays, "NJ;OM");
             EXPECT_EQ(HolidaySettings.FreeDays, "2024-12-24");
             EXPECT_EQ(ProjectVersion, "1;Demo;2020");
             EXPECT_EQ(GroupsText, "a;b");
         }},
        {{"SMSCode=c]", "VPNTOKEN=t]", "VPNSUBDOMAIN=s]", "VPNSERVER=v]", "APPUP1=u]"},
         [] { EXPECT_EQ(SmsCode + VpnToken + VpnSubdomain + VpnServer + AppSignOn, "ctsvu"); }},
        // A key right after ']' counts; the first key of the order wins; an empty value is absent.
        {{"x]GROUPS=g]", "VER=1]HDWIP=1.2.3.4]", "GROUPS=]CCMANTD=1]"},
         [] {
             EXPECT_EQ(GroupsText, "g");
             EXPECT_EQ(CentralAddress, "1.2.3.4");
             // HDWIP is taken although VER stands first in its line, so the winner depends on the
             // order in which the keys are tried, not on their position in the text.
             EXPECT_TRUE(ProjectVersion.empty());
             // The value is multiplied by 60, so 1 gives 60, just as 90 gives 5400 further up,
             // where a huge number stops at 2147483647.
             EXPECT_EQ(CcManTd, 60);
         }},
        // An add-on file leaves these keys alone and sets no extra text.
        {{"SMSCode=c]", "SQLHIST=1]", "SQLADDR=h]", "PUBHOLIS=NJ]", "FREEDAYS=d]", "ALARMMAILADDR=m]",
          "ALARMOBJ=o]", "HIC=1]", "HIF=0;A;10;h;1;2;extra]", "GROUPS=g]"},
         [] {
             // The joined text is empty only if all five settings are empty, so one comparison
             // covers them.
             EXPECT_EQ(SmsCode + HolidaySettings.PublicHolidays + HolidaySettings.FreeDays +
                           AlarmMailAddress + AlarmObjectName,
                       "");
             EXPECT_FALSE(HistoryToService);
             // SQLADDR=h was ignored, so this is still the default that the reset left.
             EXPECT_EQ(HistoryServiceHost, "127.0.0.1");
             EXPECT_EQ(IfTable[0]->ExtraText, "");
             // GROUPS is read from an add-on file too, which shows that the lines were processed
             // and not skipped as a whole.
             EXPECT_EQ(GroupsText, "g");
         },
         ConfigSource::AddOnFile},
    };
    for (const auto& c : cases) {
        // The checks sit in lambdas far from this loop, so the trace is what names the failing
        // case.
        SCOPED_TRACE(Joined(c.lines));
        ResetEveryConfigValue();
        // One context lasts for all lines of a case, and the next case starts with a fresh one.
        TEngineFileContext ctx;
        for (const auto& line : c.lines)
            ReadConfigLine(ctx, line, c.source);
        c.check();
    }
    // Leaves no settings of the last case to tests that run later in the same process.
    ResetEveryConfigValue();
}

} // namespace
