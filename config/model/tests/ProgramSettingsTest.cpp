/*
 * Runs loading and saving of the program settings against ini files in temporary user and machine
 * folders. seed() puts a value there before the code under test runs and stored() looks at what it
 * left behind, both through QSettings directly, so a mistake made alike in loading and saving
 * still shows. The tests go from the defaults over the round trip and the older connection key to
 * single stored values, the hand-over of a compiled project and the rights of the data folder.
 * Several of them load or save more than once and build on the files left by the step before.
 */
#include "config/model/ProgramSettings.h"

#include "common/qt/SettingsStore.h"
#include "testsupport/qt/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quintor {

namespace {

struct ProgramSettingsTest : ::testing::Test {
    // A fixed program folder makes the paths derived from it predictable, such as /opt/zx/BMP for
    // the bitmaps.
    ProgramSettingsTest() { settings.ProgramDir = QStringLiteral("/opt/zx"); }

    // Writes one value into an ini file under the user's or the machine's folder. The folder is
    // made first, since on a clean start it need not exist. The QSettings object writes its data
    // out when it is destroyed at the end, so the value is on disk when the caller goes on.
    void seed(SettingsRoot root, const char* file, const char* group, const char* value,
              const QString& text) {
        const QString folder =
            (root == SettingsRoot::CurrentUser ? xdg.user() : xdg.machine()) + QStringLiteral("/Zelvaro");
        QDir().mkpath(folder);
        QSettings ini(folder + u'/' + QLatin1String(file), QSettings::IniFormat);
        ini.setValue(QLatin1String(group) + u'/' + QLatin1String(value), text);
    }
    QString stored(const char* file, const char* group, const char* value) {
        QSettings ini(xdg.user() + QStringLiteral("/Zelvaro/") + QLatin1String(file), QSettings::IniFormat);
        return ini.value(QLatin1String(group) + u'/' + QLatin1String(value), QStringLiteral("<none>"))
            .toString();
    }
    bool userFile(const char* file) {
        return QFile::exists(xdg.user() + QStringLiteral("/Zelvaro/") + QLatin1String(file));
    }

    // Declared first, so the temporary folders are set up before the model and settings are built
    // and outlive both.
    TempXdgFolders xdg;
    ProjectModel model;
    ProgramSettings settings;
};

} // namespace

TEST_F(ProgramSettingsTest, CleanMachineGivesTheDefaults) {
    LoadSettings(model, settings);
    const TEinstData& e = model.EinstData;
    EXPECT_EQ(settings.BitmapDir, QStringLiteral("/opt/zx/BMP"));
    // Projects go to the user's data folder, never into the program folder.
    EXPECT_EQ(settings.DataDir, xdg.data() + QStringLiteral("/Zelvaro/SPG"));
    EXPECT_TRUE(settings.FirstRun);
    EXPECT_EQ(settings.PrevRelease, QString());
    EXPECT_TRUE(e.DravxInCent);
    EXPECT_EQ(e.CentTypeIdx, -1);
    // Numbers and switches share one table by being held as double, with a switch as 0 or 1. The
    // text is the label printed when a row fails.
    struct Int {
        const char* what;
        double value;
        double expected;
    } values[] = {
        {"OWNPORT", double(e.PortOwn), 3101},
        {"EXECP", double(e.PortDravx), 2110},
        {"AUTOLOAD", double(e.AutoLoad), 1},
        {"DEACTBIDCOS", double(e.DeactivateBidCos), 1},
        {"DELOBJTTPC", double(e.DelObjTTPC), 1},
        {"DELMACTTPC", double(e.DelMacTTPC), 1},
        {"DELPSITTPC", double(e.DelPSiTTPC), 1},
        {"AUTOSAVEMIN", double(e.AutoSaveMinutes), 15},
        {"REQLIMSTART", double(e.RequestLimitStart), 1},
        {"AUTOSAVECOUNT", double(e.SaveFilesCount), 1},
        {"IWTOP", double(e.InfoWinTop), -1},
        {"EDWIDTH", double(e.EditWinWidth), -1},
        {"OBHEIGHT", double(e.ObjWinHeight), -1},
        {"MWLEFT", double(e.MainWinLeft), -1},
        {"GEOLANG", settings.GeoLongitude, 10.5},
        {"GEOBREIT", settings.GeoLatitude, 51.5},
        // The default encryption "SSL" on its own port, not on 25.
        {"SMTPPort", double(model.MailData.SMTPServerPort), 465},
        {"SMTPSSL", double(model.MailData.SSLIdx), 1},
        {"SMTPAuth", double(model.MailData.Authenticate), 1},
        {"SIZE", double(e.AktFontSize), 10},
        {"AUTOSTART", double(e.Autostart), 0},
        {"CCMAXTEMP", e.OrvdMaxTemp, 0},
    };
    for (const Int& v : values)
        EXPECT_DOUBLE_EQ(v.value, v.expected) << v.what;
    // The default coordinates are no place's of the list.
    EXPECT_EQ(settings.GeoPlace, QStringLiteral("Benutzerdefiniert"));
    EXPECT_EQ(e.AktFont, QStringLiteral("Courier New"));
    // Loading also writes: it stores the running release, which a later load finds. That is why
    // the first load above reports a first run and the second load of the next test does not.
    EXPECT_EQ(stored("Quintorix.ini", "INITALL", "REL"), QStringLiteral("4.1 / 201204"));
}

TEST_F(ProgramSettingsTest, SavedSettingsReadBackFromOwnerOnlyFiles) {
    LoadSettings(model, settings);
    TEinstData& e = model.EinstData;
    e.SysLibDAT = QStringLiteral("/data/spg");
    // The values set here differ from the defaults, for example 3105 against 3101 and false
    // against true. One that was not saved would come back as its default and fail below.
    e.PortOwn = 3105;
    e.AutoLoad = false;
    e.DeactivateBidCos = false;
    e.IPCentr = QStringLiteral("127.0.0.7");
    e.CentTypeName = QStringLiteral("PC");
    e.MainWinTop = 33;
    e.OrvdMaxTemp = 23.5;
    model.ProjectData.HistoryLevel = 2;
    model.MailData.Password = QStringLiteral("m-secret");
    model.MailData.SMTPPassw = QStringLiteral("s-secret");
    model.ProjectFileName = QStringLiteral("/data/spg/Haus.SPG");
    settings.GeoLongitude = 8.25;
    settings.SunriseEarliest = QStringLiteral("06:30:00");
    // A time mask without digits counts as no time, so no SUNSETZ2 entry may be written for it.
    settings.SunsetLatest = QStringLiteral("  :  :  ");
    seed(SettingsRoot::CurrentUser, "Quintorix.ini", "INITALL", "PWTOP", QStringLiteral("5"));
    SaveSettings(model, settings);

    for (const char* file : {"Quintorix.ini", "central.ini", "DravixWin.ini"}) {
        struct stat st {};
        ASSERT_EQ(
            ::stat(
                QFile::encodeName(xdg.user() + QStringLiteral("/Zelvaro/") + QLatin1String(file)).constData(),
                &st),
            0)
            << file;
        // The mask drops the file type bits from st_mode. What is left must be read and write for
        // the owner and nothing for group or others, in all three files.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(stored("Quintorix.ini", "INITALL", "PWTOP"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("Quintorix.ini", "ASTRO", "SUNSETZ2"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("Quintorix.ini", "EMAIL", "SMTPPassw"), QStringLiteral("s-secret"));
    EXPECT_EQ(stored("central.ini", "CONNECTION", "EXECIP"),
              QStringLiteral("127.0.0.7")); // filled in from CENTIP
    EXPECT_EQ(stored("central.ini", "CONNECTION", "DEACTBIDCOS"), QStringLiteral("0"));
    // The name is that of the project with its ending replaced: Haus.SPG gives Haus.QVE.
    EXPECT_EQ(stored("DravixWin.ini", "FILES", "TRANSFILE"), QStringLiteral("Haus.QVE"));
    EXPECT_EQ(stored("DravixWin.ini", "FILES", "FILEPATH"), QStringLiteral("/data/spg"));

    // A new model and new settings, so each value checked below must come from the files. The
    // program folder is handed over by hand because the defaults are built from it.
    ProjectModel back;
    ProgramSettings again;
    again.ProgramDir = settings.ProgramDir;
    LoadSettings(back, again);
    EXPECT_FALSE(again.FirstRun);
    EXPECT_EQ(again.DataDir, QStringLiteral("/data/spg"));
    EXPECT_EQ(back.EinstData.PortOwn, 3105);
    EXPECT_FALSE(back.EinstData.AutoLoad);
    EXPECT_FALSE(back.EinstData.DeactivateBidCos);
    EXPECT_FALSE(back.EinstData.DravxInCent); // CENTTYPENAME "PC"
    EXPECT_EQ(back.EinstData.IPDravx, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(back.EinstData.MainWinTop, 33);
    EXPECT_DOUBLE_EQ(back.EinstData.OrvdMaxTemp, 23.5);
    EXPECT_EQ(back.ProjectData.HistoryLevel, 2);
    EXPECT_EQ(back.MailData.Password, QStringLiteral("m-secret"));
    EXPECT_DOUBLE_EQ(again.GeoLongitude, 8.25);
    EXPECT_EQ(again.SunriseEarliest, QStringLiteral("06:30:00"));
    EXPECT_EQ(back.ProjectFileName, QString()); // the stored project does not exist here

    // A project never saved removes LOADFILE.
    back.ProjectFileName = QStringLiteral("NEU.SPG");
    // The earlier save ran with a full project path; this one has a bare file name and has to take
    // the entry out again.
    SaveSettings(back, again);
    EXPECT_EQ(stored("Quintorix.ini", "INITALL", "LOADFILE"), QStringLiteral("<none>"));
}

TEST_F(ProgramSettingsTest, OlderConnectionKeyMovesToCentral) {
    // The older key holds a single address. It must end up both as the address of the central unit
    // and as that of the executing side.
    seed(SettingsRoot::CurrentUser, "Ulbrenta.ini", "CONNECTION", "EXECIP", QStringLiteral("127.0.0.9"));
    seed(SettingsRoot::CurrentUser, "Ulbrenta.ini", "CONNECTION", "EXECP", QStringLiteral("2777"));
    // The older switch "0" turns DravxInCent off and leads to type index 2.
    seed(SettingsRoot::CurrentUser, "Ulbrenta.ini", "CONNECTION", "EXECC", QStringLiteral("0"));
    LoadSettings(model, settings);
    EXPECT_EQ(model.EinstData.IPCentr, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(model.EinstData.IPDravx, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(model.EinstData.PortDravx, 2777);
    EXPECT_FALSE(model.EinstData.DravxInCent);
    EXPECT_EQ(model.EinstData.CentTypeIdx, 2);
    // Loading already removes the user's older file, so a later start cannot read it again.
    EXPECT_FALSE(userFile("Ulbrenta.ini"));
    SaveConnectionSettings(model);
    EXPECT_EQ(stored("central.ini", "CONNECTION", "CENTIP"), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(stored("central.ini", "CONNECTION", "EXECP"), QStringLiteral("2777"));
    // The older switch lives on in the model's other fields and is not carried over into the new
    // file.
    EXPECT_EQ(stored("central.ini", "CONNECTION", "EXECC"), QStringLiteral("<none>"));

    // The machine-wide older key is read, never changed.
    ProjectModel other;
    // The central.ini saved above holds 127.0.0.9. Left in place, it could answer instead of the
    // machine-wide key that this part is about.
    QFile::remove(xdg.user() + QStringLiteral("/Zelvaro/central.ini"));
    seed(SettingsRoot::LocalMachine, "Ulbrenta.ini", "CONNECTION", "CENTIP", QStringLiteral("127.0.0.3"));
    LoadConnectionSettings(other);
    EXPECT_EQ(other.EinstData.IPDravx, QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(QFile::exists(xdg.machine() + QStringLiteral("/Zelvaro/Ulbrenta.ini")));
}

TEST_F(ProgramSettingsTest, StoredValuesShapeTheStart) {
    // One stored value with the effect it must have on a start. The check is a plain function
    // pointer, so the lambdas cannot capture anything and get the model and settings passed in.
    // Text that cannot be read as the expected kind, "abc" for a port or "maybe" for a switch,
    // leaves the default in force.
    struct Case {
        const char* value;
        const char* text;
        void (*check)(const ProjectModel&, const ProgramSettings&);
    } cases[] = {
        {"CENTTYPENAME", "PC",
         [](const ProjectModel& m, const ProgramSettings&) { EXPECT_FALSE(m.EinstData.DravxInCent); }},
        {"CENTTYPENAME", "Zentrale 2",
         [](const ProjectModel& m, const ProgramSettings&) { EXPECT_TRUE(m.EinstData.DravxInCent); }},
        {"CENTTYPE", "0", // older form; with no count, index 0 differs from count - 1
         [](const ProjectModel& m, const ProgramSettings&) {
             // With no count stored, count - 1 is -1. Index 0 differs from it and gives true; the
             // next row stores -1, which equals it and gives false.
             EXPECT_TRUE(m.EinstData.DravxInCent);
             EXPECT_EQ(m.EinstData.CentTypeIdx, 0);
         }},
        {"CENTTYPE", "-1",
         [](const ProjectModel& m, const ProgramSettings&) { EXPECT_FALSE(m.EinstData.DravxInCent); }},
        {"DIRDAT", "\\",
         [](const ProjectModel&, const ProgramSettings& s) {
             // A folder made of nothing but a separator counts as not set, so the default is used.
             // The bitmap folder in the next row follows the same rule with "/".
             EXPECT_EQ(s.DataDir, ProgramSettings::defaultDataDir());
         }},
        {"DIRBMP", "/",
         [](const ProjectModel&, const ProgramSettings& s) {
             EXPECT_EQ(s.BitmapDir, QStringLiteral("/opt/zx/BMP"));
         }},
        {"OWNPORT", "abc",
         [](const ProjectModel& m, const ProgramSettings&) { EXPECT_EQ(m.EinstData.PortOwn, 3101); }},
        {"AUTOLOAD", "maybe",
         [](const ProjectModel& m, const ProgramSettings&) { EXPECT_TRUE(m.EinstData.AutoLoad); }},
        {"REL", "3.9 / 200101",
         [](const ProjectModel&, const ProgramSettings& s) {
             // The stored release differs from the running one and is reported as the previous
             // release, although the same load overwrites it in the file.
             EXPECT_EQ(s.PrevRelease, QStringLiteral("3.9 / 200101"));
         }},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty user folder. Otherwise the values seeded by earlier
        // cases and the release written by their loads would still be there.
        QDir(xdg.user()).removeRecursively();
        seed(SettingsRoot::CurrentUser, "Quintorix.ini", "INITALL", c.value, QLatin1String(c.text));
        ProjectModel m;
        ProgramSettings s;
        s.ProgramDir = settings.ProgramDir;
        LoadSettings(m, s);
        SCOPED_TRACE(c.value);
        c.check(m, s);
    }
    // The release is rewritten: the next start has no previous release.
    ProjectModel m;
    // Uses the folder as the last case left it, so this is the second load after a stored "3.9 /
    // 200101".
    LoadSettings(m, settings);
    EXPECT_EQ(settings.PrevRelease, QString());
}

TEST_F(ProgramSettingsTest, CompiledProjectHandOver) {
    model.ProjectFileName = QStringLiteral("/p/Garten.SPG");
    settings.CurExeFile = QStringLiteral("/p/Garten.QVP");
    // A compiled file ending in .QVP is not handed over: no ini file is written for it.
    RegisterCompiledProject(model, settings);
    EXPECT_FALSE(userFile("DravixWin.ini"));
    EXPECT_FALSE(userFile("WEBQUARREL.ini")); // never created

    // Registration writes to this file if it already exists but does not create it, so it has to
    // be seeded before the second call.
    seed(SettingsRoot::CurrentUser, "WEBQUARREL.ini", "INITALL", "PORT", QStringLiteral("80"));
    // The lower-case ending is accepted too. TRANSFILE gets it in upper case, while CUREXEFILE
    // keeps the full path as it was given.
    settings.CurExeFile = QStringLiteral("/p/Garten.qve");
    RegisterCompiledProject(model, settings);
    EXPECT_EQ(stored("DravixWin.ini", "FILES", "TRANSFILE"), QStringLiteral("Garten.QVE"));
    EXPECT_EQ(stored("WEBQUARREL.ini", "INITALL", "CUREXEFILE"), QStringLiteral("/p/Garten.qve"));
}

TEST_F(ProgramSettingsTest, OwnFolderIsCreatedForItsOwnerOnly) {
    const QString dir = xdg.data() + QStringLiteral("/Zelvaro/SPG");
    ASSERT_TRUE(EnsureOwnFolder(dir));
    // Both levels are checked, because the folder above SPG is created by the same call and must
    // be closed to group and others as well.
    for (const QString& d : {xdg.data() + QStringLiteral("/Zelvaro"), dir})
        EXPECT_EQ(QFileInfo(d).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions()) << d.toStdString();
    EXPECT_TRUE(EnsureOwnFolder(dir)); // already there
    // A plain file stands where a parent folder would be needed, so the folder cannot be made and
    // the call must report that with false.
    QFile blocker(xdg.data() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(EnsureOwnFolder(blocker.fileName() + QStringLiteral("/SPG")));
}

} // namespace quintor
