/*
 * Moves the program's settings between the settings store and the model, with the values that
 * belong to no project kept in ProgramSettings. Tables of name, default and member pointer drive
 * most plain values, so that loading and saving use the same names. Reading can fall back to
 * machine-wide keys, while saving goes to the current user's. LoadSettings and SaveSettings both
 * end with the connection settings, which can also be loaded and saved on their own. The program
 * folder and the program version must be set before loading, because default folders and the
 * release text are built from them.
 */
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectMode.h"
#include "config/model/SettingsDefaults.h"

#include "common/qt/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <memory>

namespace quintor {

namespace {

const QString kInitAll = QStringLiteral("Software\\Zelvaro\\Quintorix\\INITALL");
const QString kAstro = QStringLiteral("Software\\Zelvaro\\Quintorix\\ASTRO");
const QString kEmail = QStringLiteral("Software\\Zelvaro\\Quintorix\\EMAIL");
const QString kEditFont = QStringLiteral("Software\\Zelvaro\\Quintorix\\EDITFONT");
const QString kConnection = QStringLiteral("Software\\Zelvaro\\central\\CONNECTION");
const QString kCentralSettings = QStringLiteral("Software\\Zelvaro\\central\\SETTINGS");
const QString kOlderRoot = QStringLiteral("Software\\Zelvaro\\Ulbrenta");
const QString kOlderConnection = QStringLiteral("Software\\Zelvaro\\Ulbrenta\\CONNECTION");
const QString kHandOver = QStringLiteral("Software\\Zelvaro\\DravixWin\\FILES");
const QString kWebServer = QStringLiteral("Software\\Zelvaro\\WEBQUARREL\\INITALL");
// A time of which only the two colons are there; SaveSettings treats it as not set.
const QString kEmptyTime = QStringLiteral("  :  :  ");

using Key = std::unique_ptr<SettingsKey>;

// A lone slash or backslash counts as no folder. Trimming serves the test only; any other value
// comes back exactly as stored.
QString configuredDir(const QString& value) {
    const QString t = value.trimmed();
    return t == u"\\" || t == u"/" ? QString() : value;
}

// With nothing configured, the folder lies below the program's: "/opt/q" and "BMP" give
// "/opt/q/BMP".
QString effectiveDir(const QString& configured, const QString& programDir, const char* sub) {
    return configured.trimmed().isEmpty() ? programDir + u'/' + QLatin1String(sub) : configured;
}

// A key of the user's files, or the machine-wide one to read from.
Key openForReading(const QString& path) {
    if (Key key = SettingsKey::open(path)) return key;
    // Null when there is no key here either; the callers then use their defaults.
    return SettingsKey::open(path, SettingsRoot::LocalMachine);
}

// Replaces the last three characters: "C:\proj\Haus.SPG" gives "Haus.QVE". Backslashes are turned
// first because QFileInfo splits only at '/' on this platform. qMin is needed since chopped must
// not be asked for more characters than the name has.
QString handOverFileName(const QString& projectFile) {
    const QString name = QFileInfo(QString(projectFile).replace(u'\\', u'/')).fileName();
    return name.isEmpty() ? QString() : name.chopped(qMin<qsizetype>(3, name.size())) + QStringLiteral("QVE");
}

// FILEPATH gets the data folder as configured, not the effective one, so it is empty while the
// default folder is in use.
void writeHandOver(const ProjectModel& m) {
    Key files = SettingsKey::open(kHandOver, SettingsRoot::CurrentUser, true);
    files->writeText(QStringLiteral("TRANSFILE"), handOverFileName(m.ProjectFileName));
    files->writeText(QStringLiteral("FILEPATH"), m.EinstData.SysLibDAT);
}

// Each address stands in for the other when that one is blank; if both are blank they stay so.
// Runs after loading and again before saving.
void fillInAddresses(TEinstData& e) {
    if (e.IPCentr.trimmed().isEmpty()) e.IPCentr = e.IPDravx;
    if (e.IPDravx.trimmed().isEmpty()) e.IPDravx = e.IPCentr;
}

// Removing the value instead of storing an empty one lets the next load see it as absent and take
// its default.
void writeOrDelete(SettingsKey& key, const QString& name, const QString& value, bool write) {
    if (write)
        key.writeText(name, value);
    else
        key.deleteValue(name);
}

// One row is enough to have a value both loaded and saved. The name is the key in the store: after
// a change to it, the value saved under the former name is no longer read.
struct IntValue {
    const char* name;
    int def;
    int TEinstData::*field;
};

struct BoolValue {
    const char* name;
    bool def;
    bool TEinstData::*field;
};

constexpr IntValue kInts[] = {
    {"OWNPORT", 3101, &TEinstData::PortOwn},
    {"GRIDSIZE", 0, &TEinstData::GridSize},
    {"AUTOSAVEMIN", 15, &TEinstData::AutoSaveMinutes},
    {"REQLIMSTART", 1, &TEinstData::RequestLimitStart},
    {"AUTOSAVECOUNT", 1, &TEinstData::SaveFilesCount},
    {"IWTOP", -1, &TEinstData::InfoWinTop},
    {"IWLEFT", -1, &TEinstData::InfoWinLeft},
    {"IWHEIGHT", -1, &TEinstData::InfoWinHeight},
    {"IWWIDTH", -1, &TEinstData::InfoWinWidth},
    {"EDTOP", -1, &TEinstData::EditWinTop},
    {"EDLEFT", -1, &TEinstData::EditWinLeft},
    {"EDHEIGHT", -1, &TEinstData::EditWinHeight},
    {"EDWIDTH", -1, &TEinstData::EditWinWidth},
    {"OBTOP", -1, &TEinstData::ObjWinTop},
    {"OBLEFT", -1, &TEinstData::ObjWinLeft},
    {"OBHEIGHT", -1, &TEinstData::ObjWinHeight},
    {"OBWIDTH", -1, &TEinstData::ObjWinWidth},
    {"MWTOP", -1, &TEinstData::MainWinTop},
    {"MWLEFT", -1, &TEinstData::MainWinLeft},
    {"VSCRX", 0, &TEinstData::VisuScreenX},
    {"VSCRY", 0, &TEinstData::VisuScreenY},
    {"CCMANTDUR", 0, &TEinstData::OrvdmaxManTempDuration},
};

constexpr BoolValue kBools[] = {
    {"CONHDW", false, &TEinstData::ExternHdw},
    {"SHOWHINT", false, &TEinstData::ShowHint},
    {"MULTIPROJ", false, &TEinstData::ProjectModeFlag},
    {"NOHDWREQ", false, &TEinstData::NoHdwRequest},
    {"SHOWUNVISOBJ", false, &TEinstData::ShowUnvisibleObjInLayout},
    {"MENMAKROMAN", false, &TEinstData::MenMakroMan},
    {"MAINF", false, &TEinstData::MainVorne},
    {"AUTOLOAD", true, &TEinstData::AutoLoad},
    {"AUTOSTART", false, &TEinstData::Autostart},
    {"AUTOSAVE", false, &TEinstData::AutoSave},
    {"SHOWUNUSED", false, &TEinstData::ShowUnused},
    {"IOLOG", false, &TEinstData::IOLog},
};

// Kept apart from kBools because these values stand under the CONNECTION key, which has its own
// load and save functions.
constexpr BoolValue kConnectionBools[] = {
    {"DELOBJTTPC", true, &TEinstData::DelObjTTPC},
    {"DELMACTTPC", true, &TEinstData::DelMacTTPC},
    {"DELPSITTPC", true, &TEinstData::DelPSiTTPC},
    {"DISABLEHDW", false, &TEinstData::HardwareDisabled},
};

// Like IntValue, but for members of ProgramSettings and without a default: a missing time loads as
// an empty text.
struct TimeValue {
    const char* name;
    QString ProgramSettings::*field;
};

constexpr TimeValue kTimes[] = {
    {"SUNRISEZ1", &ProgramSettings::SunriseEarliest},
    {"SUNRISEZ2", &ProgramSettings::SunriseLatest},
    {"SUNSETZ1", &ProgramSettings::SunsetEarliest},
    {"SUNSETZ2", &ProgramSettings::SunsetLatest},
};

QString name(const char* n) {
    return QLatin1String(n);
}

// The mail account of the store; the defaults without one.
void readMail(const Key& mail, TMailData& d) {
    // Gives an empty text without a key, so the fields below are assigned in either case and keep
    // nothing from an account loaded earlier.
    auto text = [&mail](const char* n) { return mail ? mail->readText(name(n)) : QString(); };
    d.UserName = text("MailUser");
    d.Password = text("MailPassw");
    d.SMTPServer = text("SMTP");
    // The default port is the one of the default encryption ("SSL": TLS from the first byte).
    d.SMTPServerPort = mail ? mail->readInteger(name("SMTPPort"), kDefaultSmtpPort) : kDefaultSmtpPort;
    d.SSLIdx = mail ? mail->readInteger(name("SMTPSSL"), kDefaultSslIdx) : kDefaultSslIdx;
    d.Authenticate = mail ? mail->readBool(name("SMTPAuth"), true) : true;
    d.SMTPKonto = text("SMTPAcc");
    d.SMTPPassw = text("SMTPPassw");
    d.MyMailAdress = text("MailAdr");
}

} // namespace

// Resolves the /proc link to the running binary, so the result depends neither on the working
// directory nor on a symbolic link used to start the program.
QString ProgramSettings::defaultProgramDir() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString ProgramSettings::defaultDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zelvaro/SPG");
}

// Creates the missing levels one by one: for "/a/b/c" it tries "/a", "/a/b" and "/a/b/c". New
// folders get mode 0700, for the owner only; folders already there keep their rights. cleanPath
// comes first so that no ".." is left among the parts.
bool EnsureOwnFolder(const QString& dir) {
    if (dir.isEmpty()) return false;
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    QString built;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        built += u'/' + part;
        if (QFileInfo(built).isDir()) continue;
        // The second isDir covers a folder that another process made after the test above: mkdir
        // then fails although the folder exists.
        if (::mkdir(QFile::encodeName(built).constData(), 0700) != 0 && !QFileInfo(built).isDir()) return false;
    }
    return QFileInfo(path).isDir();
}

// Loading compares this text with the stored one as a whole, so any change to its form counts as a
// new release.
QString ReleaseText(const ProjectModel& m) {
    return m.ProgramVersion + QStringLiteral(" / 201204");
}

// Reads the settings but also writes the current release to the store, so a second call no longer
// reports the former one. A project file name already in the model wins over the stored one.
void LoadSettings(ProjectModel& m, ProgramSettings& s) {
    TEinstData& e = m.EinstData;
    Key init = SettingsKey::open(kInitAll);
    if (!init) init = SettingsKey::open(kInitAll, SettingsRoot::LocalMachine);
    // A separate user key is opened for writing only when the key found is missing or read-only.
    // If none was found, the new key serves for reading too, so both references below are bound in
    // each case.
    Key writable =
        init && !init->isReadOnly() ? nullptr : SettingsKey::open(kInitAll, SettingsRoot::CurrentUser, true);
    SettingsKey& in = init ? *init : *writable;
    SettingsKey& out = writable ? *writable : *init;

    e.SysLibBMP = configuredDir(in.readText(name("DIRBMP")));
    e.SysLibDAT = configuredDir(in.readText(name("DIRDAT")));
    // SysLibBMP and SysLibDAT keep what was configured, while BitmapDir and DataDir hold what is
    // used. SaveSettings writes the first pair, so a default folder never turns into a configured
    // one.
    s.BitmapDir = effectiveDir(e.SysLibBMP, s.ProgramDir, "BMP");
    s.DataDir = e.SysLibDAT.trimmed().isEmpty() ? ProgramSettings::defaultDataDir() : e.SysLibDAT;

    const QString release = ReleaseText(m);
    s.PrevRelease.clear();
    if (in.hasValue(name("REL"))) {
        const QString stored = in.readText(name("REL"));
        if (stored != release) s.PrevRelease = stored;
    }
    // Has to follow the comparison above: in and out can be the same key, and the former release
    // would be overwritten before it was read.
    out.writeText(name("REL"), release);

    e.CentTypeName.clear();
    e.CentTypeIdx = -1;
    e.CentTypeCount = in.readInteger(name("CENTTYPECNT"), 0);
    // A stored name decides before the index; each name but "PC" sets DravxInCent. By index, the
    // last entry of the list is the one that clears it: with a count of 3, index 2 gives false, 0
    // and 1 give true. With neither value stored, DravxInCent stays as it was.
    if (in.hasValue(name("CENTTYPENAME"))) {
        e.CentTypeName = in.readText(name("CENTTYPENAME"));
        e.DravxInCent = e.CentTypeName != u"PC";
    } else if (in.hasValue(name("CENTTYPE"))) {
        e.CentTypeIdx = in.readInteger(name("CENTTYPE"), -1);
        e.DravxInCent = e.CentTypeIdx != e.CentTypeCount - 1;
    }

    // The presence of the value counts, not its content: SaveSettings writes false, and that alone
    // ends the first run.
    s.FirstRun = !in.hasValue(name("FIRSTRUN"));
    if (!s.FirstRun) e.PaintPath = in.readText(name("PAINTPATH"));
    e.HeatProfs = in.readText(name("HEATPROFS"));
    e.IPAdrOwn = in.readText(name("OWNIP"));
    e.SaveCentrIP = in.readText(name("SAVECENTIP"));
    for (const IntValue& v : kInts)
        e.*v.field = in.readInteger(name(v.name), v.def);
    for (const BoolValue& v : kBools)
        e.*v.field = in.readBool(name(v.name), v.def);
    m.ProjectData.SysLog = in.readBool(name("SYSLOG"), false);
    m.ProjectData.HistoryLevel = in.readInteger(name("HIST"), 0);
    m.ProjectData.UseSQLiteHist = in.readBool(name("SQLHIST"), false);
    m.ProjectData.SQLiteIPAddr = in.readText(name("SQLADDR"));
    e.OrvdMaxTemp = in.readFloat(name("CCMAXTEMP"), 0.0);
    e.OrvdMinTemp = in.readFloat(name("CCMINTEMP"), 0.0);

    if (m.ProjectFileName.isEmpty()) {
        const QString stored = in.readText(name("LOADFILE"));
        if (!stored.isEmpty()) {
            // The stored name is tried as it stands, then below DataDir, which must therefore be
            // set by now. If neither is a file, no project name is set.
            if (QFileInfo(stored).isFile())
                m.ProjectFileName = stored;
            else if (const QString inData = s.DataDir + u'/' + stored; QFileInfo(inData).isFile())
                m.ProjectFileName = inData;
        }
    }
    out.flush();
    // The references in and out refer to these keys, so nothing below may use them.
    init.reset();
    writable.reset();

    Key astro = openForReading(kAstro);
    auto text = [](const Key& k, const char* n, const QString& def = {}) {
        return k ? k->readText(name(n), def) : def;
    };
    // No place stored: the coordinates are no place's of the list.
    s.GeoPlace = text(astro, "PLZ");
    if (s.GeoPlace.trimmed().isEmpty()) s.GeoPlace = UserDefinedPlace();
    s.GeoLongitude = astro ? astro->readFloat(name("GEOLANG"), 10.5) : 10.5;
    s.GeoLatitude = astro ? astro->readFloat(name("GEOBREIT"), 51.5) : 51.5;
    s.SunriseOffset = astro ? astro->readInteger(name("SUNRISEK"), 0) : 0;
    s.SunsetOffset = astro ? astro->readInteger(name("SUNSETK"), 0) : 0;
    for (const TimeValue& t : kTimes)
        s.*t.field = text(astro, t.name).left(8);

    readMail(openForReading(kEmail), m.MailData);

    Key font = openForReading(kEditFont);
    e.AktFont = text(font, "NAME");
    // Covers both a missing key and an empty name.
    if (e.AktFont.isEmpty()) e.AktFont = QStringLiteral("Courier New");
    e.AktFontSize = font ? font->readInteger(name("SIZE"), 10) : 10;
    e.AktFontColor = font ? font->readInteger(name("COLOR"), 0) : 0;

    // Must come last: a stored EXECC replaces the DravxInCent and CentTypeIdx set above.
    LoadConnectionSettings(m);
}

// Each key is opened in its own block and so is closed before the next one. The model is not const
// because SaveConnectionSettings may fill in a blank address.
void SaveSettings(ProjectModel& m, const ProgramSettings& s) {
    const TEinstData& e = m.EinstData;
    {
        Key init = SettingsKey::open(kInitAll, SettingsRoot::CurrentUser, true);
        SettingsKey& k = *init;
        k.writeText(name("DIRBMP"), e.SysLibBMP);
        k.writeText(name("DIRDAT"), e.SysLibDAT);
        k.writeText(name("DIRPGM"), s.ProgramDir);
        k.writeText(name("REL"), ReleaseText(m));
        k.writeBool(name("FIRSTRUN"), false);
        writeOrDelete(k, name("PAINTPATH"), e.PaintPath, !e.PaintPath.trimmed().isEmpty());
        writeOrDelete(k, name("HEATPROFS"), e.HeatProfs, !e.HeatProfs.isEmpty());
        k.writeText(name("OWNIP"), e.IPAdrOwn);
        // An unknown count or name is not written, so what the store already holds for it stays.
        if (e.CentTypeCount > 0) k.writeInteger(name("CENTTYPECNT"), e.CentTypeCount);
        if (!e.CentTypeName.isEmpty()) k.writeText(name("CENTTYPENAME"), e.CentTypeName);
        k.writeText(name("SAVECENTIP"), e.SaveCentrIP);
        for (const IntValue& v : kInts)
            k.writeInteger(name(v.name), e.*v.field);
        for (const BoolValue& v : kBools)
            k.writeBool(name(v.name), e.*v.field);
        k.writeBool(name("SYSLOG"), m.ProjectData.SysLog);
        k.writeInteger(name("HIST"), m.ProjectData.HistoryLevel);
        k.writeBool(name("SQLHIST"), m.ProjectData.UseSQLiteHist);
        k.writeText(name("SQLADDR"), m.ProjectData.SQLiteIPAddr);
        k.deleteValue(name("PWTOP"));
        k.deleteValue(name("PWLEFT"));
        k.writeFloat(name("CCMAXTEMP"), e.OrvdMaxTemp);
        k.writeFloat(name("CCMINTEMP"), e.OrvdMinTemp);
        const QString project = m.ProjectFileName;
        // "-" and NEU.SPG, in any case, are not kept as the project to load next. The whole text
        // is compared, so a path that ends in NEU.SPG is still stored.
        writeOrDelete(k, name("LOADFILE"), project,
                      !project.isEmpty() && project != u"-" &&
                          project.compare(u"NEU.SPG", Qt::CaseInsensitive) != 0);
    }
    {
        Key astro = SettingsKey::open(kAstro, SettingsRoot::CurrentUser, true);
        astro->writeText(name("PLZ"), s.GeoPlace);
        astro->writeFloat(name("GEOLANG"), s.GeoLongitude);
        astro->writeFloat(name("GEOBREIT"), s.GeoLatitude);
        astro->writeInteger(name("SUNRISEK"), s.SunriseOffset);
        astro->writeInteger(name("SUNSETK"), s.SunsetOffset);
        for (const TimeValue& t : kTimes) {
            // Cut to eight characters, the length of kEmptyTime. "06:30:00" is stored, while
            // blanks or bare colons delete the value, and the next load gives an empty text.
            const QString value = (s.*t.field).left(8);
            writeOrDelete(*astro, name(t.name), value, value != kEmptyTime && !value.trimmed().isEmpty());
        }
    }
    // Without an installation account the stored mail settings stay untouched.
    if (const TMailData* own = InstallationAccount(m)) SaveMailSettings(*own);
    {
        Key font = SettingsKey::open(kEditFont, SettingsRoot::CurrentUser, true);
        font->writeText(name("NAME"), e.AktFont);
        font->writeInteger(name("SIZE"), e.AktFontSize);
        font->writeInteger(name("COLOR"), e.AktFontColor);
    }
    SaveConnectionSettings(m);
}

void SaveMailSettings(const TMailData& d) {
    // The mail passwords stay readable for sending, in the owner-only file only.
    Key mail = SettingsKey::open(kEmail, SettingsRoot::CurrentUser, true);
    mail->writeText(name("MailUser"), d.UserName);
    mail->writeText(name("MailPassw"), d.Password);
    mail->writeText(name("SMTP"), d.SMTPServer);
    mail->writeInteger(name("SMTPPort"), d.SMTPServerPort);
    mail->writeInteger(name("SMTPSSL"), d.SSLIdx);
    mail->writeBool(name("SMTPAuth"), d.Authenticate);
    mail->writeText(name("SMTPAcc"), d.SMTPKonto);
    mail->writeText(name("SMTPPassw"), d.SMTPPassw);
    mail->writeText(name("MailAdr"), d.MyMailAdress);
    mail->writeText(name("SndAdr"), d.CheckSendAdr);
}

// Without a key d keeps its content; calling readMail with a null key would overwrite it with the
// defaults.
bool LoadStoredMailSettings(TMailData& d) {
    Key mail = openForReading(kEmail);
    if (!mail) return false;
    readMail(mail, d);
    return true;
}

void LoadConnectionSettings(ProjectModel& m) {
    TEinstData& e = m.EinstData;
    e.HardwareDisabled = false;
    Key key = SettingsKey::open(kConnection);
    // The older keys count only while the current one does not exist, the user's before the
    // machine-wide one. Once SaveConnectionSettings has created the current key, they are no
    // longer consulted.
    if (!key) key = SettingsKey::open(kOlderConnection);
    if (!key) key = SettingsKey::open(kOlderConnection, SettingsRoot::LocalMachine);
    auto text = [&](const char* n) { return key ? key->readText(name(n)) : QString(); };
    e.IPCentr = text("CENTIP");
    e.IPDravx = text("EXECIP");
    fillInAddresses(e);
    e.PortDravx = key ? key->readInteger(name("EXECP"), 2110) : 2110;
    // When stored, this value overrides the central type found by LoadSettings: true gives index
    // 0, false index 2. Without it both fields stay as they are.
    if (key && key->hasValue(name("EXECC"))) {
        e.DravxInCent = key->readBool(name("EXECC"), e.DravxInCent);
        e.CentTypeIdx = e.DravxInCent ? 0 : 2;
    }
    for (const BoolValue& v : kConnectionBools)
        e.*v.field = key ? key->readBool(name(v.name), v.def) : v.def;
    e.DeactivateBidCos = key ? key->readBool(name("DEACTBIDCOS"), true) : true;
    e.OtherExecIP = key ? key->readBool(name("OEXEC"), false) : false;
    e.ComPort = text("COMPORT");
    // The key may lie below the older root, so it is closed before that root is removed. Values
    // taken from there are then kept by the model until SaveConnectionSettings stores them under
    // the current key.
    key.reset();
    SettingsKey::remove(kOlderRoot);

    // These defaults stand when the key exists under neither root.
    e.SaveExeFile = false;
    e.SaveSPGOnCent = false;
    if (Key settings = openForReading(kCentralSettings)) {
        e.SaveExeFile = settings->readBool(name("SAVEEXEVALS"), false);
        e.SaveSPGOnCent = settings->readBool(name("SAVESPGCENT"), false);
    }
}

// Changes the model as well: a blank address takes the other one's value before both are written.
void SaveConnectionSettings(ProjectModel& m) {
    TEinstData& e = m.EinstData;
    fillInAddresses(e);
    {
        Key k = SettingsKey::open(kConnection, SettingsRoot::CurrentUser, true);
        k->writeText(name("CENTIP"), e.IPCentr);
        k->writeText(name("EXECIP"), e.IPDravx);
        k->writeInteger(name("EXECP"), e.PortDravx);
        k->deleteValue(name("LOCALHOST"));
        for (const BoolValue& v : kConnectionBools)
            k->writeBool(name(v.name), e.*v.field);
        // Only the departure from the default is stored: true leaves no value, which
        // LoadConnectionSettings reads as true again.
        k->deleteValue(name("DEACTBIDCOS"));
        if (!e.DeactivateBidCos) k->writeBool(name("DEACTBIDCOS"), false);
        k->writeBool(name("OEXEC"), e.OtherExecIP);
        // With this value gone, the next load keeps the central type that LoadSettings takes from
        // CENTTYPENAME or CENTTYPE.
        k->deleteValue(name("EXECC"));
        if (!e.ComPort.isEmpty()) k->writeText(name("COMPORT"), e.ComPort);
    }
    {
        Key k = SettingsKey::open(kCentralSettings, SettingsRoot::CurrentUser, true);
        k->writeBool(name("SAVEEXEVALS"), e.SaveExeFile);
        k->writeBool(name("SAVESPGCENT"), e.SaveSPGOnCent);
    }
    // SaveSettings ends in this function, so the hand-over values are renewed by a full save too.
    writeHandOver(m);
}

// The hand-over is written only for a compiled file whose name ends in E, such as "Haus.QVE"; an
// empty name does nothing at all. The web server's key is opened without the create argument, so
// its value is written only where that key already exists.
void RegisterCompiledProject(ProjectModel& m, const ProgramSettings& s) {
    if (s.CurExeFile.endsWith(u'E', Qt::CaseInsensitive)) writeHandOver(m);
    if (s.CurExeFile.isEmpty()) return;
    if (Key web = SettingsKey::open(kWebServer)) web->writeText(name("CUREXEFILE"), s.CurExeFile);
}

} // namespace quintor
