/*
 * Loads and stores what the client remembers between runs: settings and device tokens in the
 * settings store, connections and view places in text files. LoadSettings takes the configuration
 * program's values first and lays the client's own over them; SaveSettings writes to the client's
 * own keys. Both files have one form, an '@' heading followed by lines with ';' between the
 * fields, in CP1252 with CRLF line ends. When loading, a key or file that cannot be opened is not
 * reported as an error.
 */
#include "client/model/ClientSettings.h"

#include "client/model/EngineReplies.h"
#include "common/FileRewrite.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/SettingsStore.h"
#include "common/qt/TextFields.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lumara {

namespace {

// The paths below are built from this one at program start, so it must stay above them: constants
// of one source file are initialised in the order they are written.
const QString kRoot = QStringLiteral("Software\\Zelvaro\\");
const QString kStartVal = kRoot + QStringLiteral("Lumara\\STARTVAL");
const QString kInit = kRoot + QStringLiteral("Lumara\\INIT");
const QString kConnect = kRoot + QStringLiteral("Lumara\\CONNECT");
const QString kSpeech = kRoot + QStringLiteral("Lumara\\SPEECH");
const QString kDeviceTokens = kRoot + QStringLiteral("Lumara\\DEVICETOKENS");

// The value name of an engine's user: the hex of "host:port;user" (UTF-8), so
// no character of either is read as the store's own.
QString DeviceTokenName(const QString& engine, const QString& user) {
    return QStringLiteral("T") + QString::fromLatin1((engine + u';' + user).toUtf8().toHex());
}

// An unreadable file gives an empty list, which the callers treat like a file without entries.
// Line ends with and without a carriage return are accepted; a closing line end leaves an empty
// last line, which the callers skip.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QStringList lines =
        fromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

// The folder may not exist at the first save, so it is made first. The last line gets its CRLF
// too, and 0600 is the mode of a file that its owner alone reads and writes.
bool Rewrite(const QString& path, const QStringList& lines) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::string text = toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return RewriteFile(QFile::encodeName(path).toStdString(), text, 0600);
}

} // namespace

QString LoadDeviceToken(const QString& engine, const QString& user) {
    const std::unique_ptr<SettingsKey> key = SettingsKey::open(kDeviceTokens);
    return key ? key->readText(DeviceTokenName(engine, user)) : QString();
}

void SaveDeviceToken(const QString& engine, const QString& user, const QString& token) {
    const std::unique_ptr<SettingsKey> key = SettingsKey::open(kDeviceTokens, SettingsRoot::CurrentUser, true);
    if (!key) return;
    // An empty token means forgetting it: the value is removed instead of being stored empty.
    if (token.isEmpty())
        key->deleteValue(DeviceTokenName(engine, user));
    else
        key->writeText(DeviceTokenName(engine, user), token);
    key->flush();
}

// The blocks build on each other, so their order matters: the address found first is the fallback
// for IPADRC, a configured bitmap folder decides whether the client's own is read, and the counter
// and list switch from STARTVAL decide whether LASTCON is read.
ClientSettings LoadSettings() {
    ClientSettings s;
    TConfig& c = s.Config;
    // The engine address where the configuration program keeps it, else the old key.
    for (const QString& path :
         {kRoot + QStringLiteral("central\\CONNECTION"), kRoot + QStringLiteral("Ulbrenta\\CONNECTION")}) {
        // The first key that opens is used alone, even if it holds no EXECIP; the loop does not go
        // on to the older one.
        if (auto key = SettingsKey::open(path)) {
            c.IPAdrCent = key->readText(QStringLiteral("EXECIP"));
            c.IPPortCent = key->readInteger(QStringLiteral("EXECP"), 2110);
            break;
        }
    }
    std::unique_ptr<SettingsKey> config = SettingsKey::open(kRoot + QStringLiteral("Quintorix\\INITALL"));
    if (!config) config = SettingsKey::open(kRoot + QStringLiteral("Orvendel\\INITALL"));
    if (config) {
        s.BitmapDirFromConfig = true;
        c.DirBMP = config->readText(QStringLiteral("DIRBMP"));
    }
    if (auto key = SettingsKey::open(kStartVal)) {
        c.NoBitmapLock = key->readBool(QStringLiteral("NOBMLOCK"), false);
        // Needs NOBMLOCK from the line above: the client's own folder replaces a configured one
        // only when that switch is set.
        if (!s.BitmapDirFromConfig || c.NoBitmapLock) c.DirBMP = key->readText(QStringLiteral("DIRBMP"));
        c.StartView = key->readText(QStringLiteral("STARTVIEW"));
        c.ShowAll = key->readBool(QStringLiteral("SHOWALL"), false);
        c.OpenFullScreen = key->readBool(QStringLiteral("STARTFULL"), false);
        c.FullScreenNoCursor = key->readBool(QStringLiteral("FULLCURS"), false);
        c.DeactivateHints = key->readBool(QStringLiteral("MHINTS"), false);
        c.ViewOnTop = key->readBool(QStringLiteral("VIEWONTOP"), false);
        c.OnlyOneWin = key->readBool(QStringLiteral("ONEWINMODE"), false);
        c.DisableSpeech = key->readBool(QStringLiteral("NOSPEECH"), false);
        c.ShowAllObjects = key->readBool(QStringLiteral("ALLOBJVIEW"), false);
        c.ConListEnabled = key->readBool(QStringLiteral("CONLIST"), false);
        c.MainActDblClick = key->readBool(QStringLiteral("MAINACTDBL"), false);
        s.ConnectionCounter = key->readInteger(QStringLiteral("CONNECTCNT"), 0);
    } else {
        c.DirBMP.clear();
        c.StartView.clear();
    }
    if (auto key = SettingsKey::open(kInit)) {
        c.AutoTop = key->readInteger(QStringLiteral("AUTOTOP"), 10);
        c.AutoLeft = key->readInteger(QStringLiteral("AUTOLEFT"), 10);
        c.AutoWidth = key->readInteger(QStringLiteral("AUTOWIDTH"), 640);
        c.AutoHeight = key->readInteger(QStringLiteral("AUTOHEIGHT"), 480);
        // The window place counts just when all four values are stored; otherwise MainPlace keeps
        // its initial value.
        if (key->hasValue(QStringLiteral("MAINTOP")) && key->hasValue(QStringLiteral("MAINLEFT")) &&
            key->hasValue(QStringLiteral("MAINWIDTH")) && key->hasValue(QStringLiteral("MAINHEIGHT")))
            s.MainPlace = QRect(key->readInteger(QStringLiteral("MAINLEFT"), 0),
                                key->readInteger(QStringLiteral("MAINTOP"), 0),
                                key->readInteger(QStringLiteral("MAINWIDTH"), 275),
                                key->readInteger(QStringLiteral("MAINHEIGHT"), 180));
    }
    if (auto key = SettingsKey::open(kConnect)) {
        c.AutoConnect = key->readBool(QStringLiteral("AUTOCON"), false);
        c.IPAdrCent = key->readText(QStringLiteral("IPADRC"), c.IPAdrCent);
        c.IPPortCent = key->readInteger(QStringLiteral("IPPORTC"), 2110);
        c.IPAdrOwn = key->readText(QStringLiteral("IPADRO"));
        c.IPPortOwn = key->readInteger(QStringLiteral("IPPORTO"), 3100);
        c.CheckAliveConnection = key->readBool(QStringLiteral("ALIVECHECK"), true);
        if (s.ConnectionCounter > 0 && c.ConListEnabled)
            s.LastConnection = key->readText(QStringLiteral("LASTCON"));
    } else {
        // The engine's address and port stay as found above; the other values of this key get the
        // defaults a missing value would give.
        c.AutoConnect = false;
        c.IPPortOwn = 3100;
        // A fresh installation checks the connection, as a missing value does.
        c.CheckAliveConnection = true;
    }
    if (auto key = SettingsKey::open(kSpeech)) {
        s.SpeechVoiceIdx = key->readInteger(QStringLiteral("SPKIDX"), 0);
        s.SpeechVolume = key->readInteger(QStringLiteral("VOLUME"), 100);
        s.SpeechRate = key->readInteger(QStringLiteral("RATE"), 0);
    }
    return s;
}

// The window place, last connection and count come from the parameters, not from the fields in s.
// Each group is opened, written and flushed by itself, so one that cannot be opened is skipped
// without a report and the others are still stored.
void SaveSettings(const ClientSettings& s, const QString& programDir, const QRect& mainPlace,
                  const QString& lastConnection, int connectionCount) {
    const TConfig& c = s.Config;
    if (auto key = SettingsKey::open(kInit, SettingsRoot::CurrentUser, true)) {
        key->writeText(QStringLiteral("REL"), QString::fromLatin1(kClientRelease));
        key->writeText(QStringLiteral("DIRPGM"), programDir);
        key->writeInteger(QStringLiteral("AUTOTOP"), c.AutoTop);
        key->writeInteger(QStringLiteral("AUTOLEFT"), c.AutoLeft);
        key->writeInteger(QStringLiteral("AUTOWIDTH"), c.AutoWidth);
        key->writeInteger(QStringLiteral("AUTOHEIGHT"), c.AutoHeight);
        key->writeInteger(QStringLiteral("MAINTOP"), mainPlace.top());
        key->writeInteger(QStringLiteral("MAINLEFT"), mainPlace.left());
        key->writeInteger(QStringLiteral("MAINWIDTH"), mainPlace.width());
        key->writeInteger(QStringLiteral("MAINHEIGHT"), mainPlace.height());
        key->flush();
    }
    if (auto key = SettingsKey::open(kConnect, SettingsRoot::CurrentUser, true)) {
        key->writeBool(QStringLiteral("AUTOCON"), c.AutoConnect);
        key->writeText(QStringLiteral("IPADRO"), c.IPAdrOwn);
        key->writeInteger(QStringLiteral("IPPORTO"), c.IPPortOwn);
        key->writeText(QStringLiteral("IPADRC"), c.IPAdrCent);
        key->writeInteger(QStringLiteral("IPPORTC"), c.IPPortCent);
        key->writeBool(QStringLiteral("ALIVECHECK"), c.CheckAliveConnection);
        // When this does not hold, an earlier LASTCON stays in the store; LoadSettings ignores it
        // while the stored count is 0.
        if (connectionCount > 0 && !lastConnection.isEmpty())
            key->writeText(QStringLiteral("LASTCON"), lastConnection);
        key->flush();
    }
    if (auto key = SettingsKey::open(kStartVal, SettingsRoot::CurrentUser, true)) {
        // Mirrors the test in LoadSettings: a folder that came from the configuration program is
        // not stored as the client's own, or a later start with NOBMLOCK set would take it for the
        // client's choice.
        if (!s.BitmapDirFromConfig || c.NoBitmapLock) key->writeText(QStringLiteral("DIRBMP"), c.DirBMP);
        key->writeText(QStringLiteral("STARTVIEW"), c.StartView);
        key->writeBool(QStringLiteral("SHOWALL"), c.ShowAll);
        key->writeBool(QStringLiteral("STARTFULL"), c.OpenFullScreen);
        key->writeBool(QStringLiteral("FULLCURS"), c.FullScreenNoCursor);
        key->writeBool(QStringLiteral("MHINTS"), c.DeactivateHints);
        key->writeBool(QStringLiteral("VIEWONTOP"), c.ViewOnTop);
        key->writeBool(QStringLiteral("ONEWINMODE"), c.OnlyOneWin);
        key->writeBool(QStringLiteral("NOBMLOCK"), c.NoBitmapLock);
        key->writeBool(QStringLiteral("NOSPEECH"), c.DisableSpeech);
        key->writeBool(QStringLiteral("ALLOBJVIEW"), c.ShowAllObjects);
        key->writeBool(QStringLiteral("CONLIST"), c.ConListEnabled);
        key->writeBool(QStringLiteral("MAINACTDBL"), c.MainActDblClick);
        key->writeInteger(QStringLiteral("CONNECTCNT"), connectionCount);
        key->flush();
    }
    if (auto key = SettingsKey::open(kSpeech, SettingsRoot::CurrentUser, true)) {
        key->writeInteger(QStringLiteral("SPKIDX"), s.SpeechVoiceIdx);
        key->writeInteger(QStringLiteral("VOLUME"), s.SpeechVolume);
        key->writeInteger(QStringLiteral("RATE"), s.SpeechRate);
        key->flush();
    }
}

// A bitmap folder that is set also holds the client's files; without one they go under the user's
// generic data folder, on Linux normally ~/.local/share.
QString ClientFilesFolder(const TConfig& config) {
    if (!config.DirBMP.isEmpty()) return config.DirBMP;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Zelvaro/Lumara");
}

std::vector<TConnectionEntry> LoadConnectionList(const QString& folder) {
    std::vector<TConnectionEntry> list;
    bool inSection = false;
    for (const QString& line : ReadLines(folder + QStringLiteral("/Lumara.CON"))) {
        if (line.startsWith(u'@')) {
            // The comparison is exact, and the next '@' line ends the section, so lines under
            // another heading are passed over.
            inSection = line == QStringLiteral("@Connections");
            continue;
        }
        if (!inSection) continue;
        // Fields count from 1: "Haus;host:2110" gives the name Haus and the URL host:2110. Lines
        // without a name are skipped.
        const QString name = GetSepField(1, line);
        if (name.isEmpty()) continue;
        TConnectionEntry entry;
        entry.Name = name;
        entry.Object = std::make_unique<TConObj>();
        entry.Object->URL = GetSepField(2, line);
        list.push_back(std::move(entry));
    }
    return list;
}

bool SaveConnectionList(const QString& folder, const std::vector<TConnectionEntry>& list) {
    QStringList lines{QStringLiteral("@Connections")};
    // An entry without an Object is stored as its bare name; read back it does have one, since
    // LoadConnectionList makes an Object for each entry.
    for (const TConnectionEntry& entry : list)
        lines << (entry.Object ? entry.Name + u';' + entry.Object->URL : entry.Name);
    return Rewrite(folder + QStringLiteral("/Lumara.CON"), lines);
}

// With saved connections the program name picks the file: Lumara2 gives Lumara2.VID if
// SafeFileName leaves the name as it is. When nothing is left of the name, Views.VID is used.
QString ViewPlacesFileName(bool connectionsSaved, const QString& programName) {
    const QString safe = SafeFileName(programName);
    return connectionsSaved && !safe.isEmpty() ? safe + QStringLiteral(".VID") : QStringLiteral("Views.VID");
}

bool SaveViewPlaces(const QString& path, const std::vector<ViewPlace>& places) {
    QStringList lines{QStringLiteral("@Views")};
    // Top goes before left, the order LoadViewPlaces reads: a view Flur at left 10 and top 20, 640
    // wide and 480 high, becomes "Flur;20;10;640;480".
    for (const ViewPlace& p : places)
        lines << QStringLiteral("%1;%2;%3;%4;%5")
                     .arg(p.Name)
                     .arg(p.Place.top())
                     .arg(p.Place.left())
                     .arg(p.Place.width())
                     .arg(p.Place.height());
    return Rewrite(path, lines);
}

// Places the views the caller already has: names without a view are ignored, and views without a
// line keep their place. The error text is set on a bad number and not cleared otherwise, so pass
// it in empty; error may be null.
void LoadViewPlaces(const QString& path, std::vector<TViewInfo>& views, QString* error) {
    bool inSection = false;
    for (const QString& line : ReadLines(path)) {
        if (line.startsWith(u'@')) {
            inSection = line == QStringLiteral("@Views");
            continue;
        }
        if (!inSection || line.isEmpty()) continue;
        const QString name = GetSepField(1, line);
        // The search goes on after a match, so views sharing a name get the same place.
        for (TViewInfo& view : views) {
            if (view.Name != name) continue;
            // The four numbers are collected before the first is assigned, so "Flur;20;10;x;480"
            // leaves the view Flur untouched instead of half placed.
            int numbers[4];
            for (int i = 0; i < 4; ++i) {
                const auto number = ParseIntText(GetSepField(i + 2, line));
                numbers[i] = number.value_or(0);
                if (!number) {
                    if (error)
                        *error = QStringLiteral("'%1' ist kein gültiger Integerwert")
                                     .arg(GetSepField(i + 2, line));
                    // Ends the whole reading: views placed by earlier lines keep their new place,
                    // and later lines are not applied.
                    return;
                }
            }
            view.Top = numbers[0];
            view.Left = numbers[1];
            view.Width = numbers[2];
            view.Height = numbers[3];
        }
    }
}

} // namespace lumara
