/*
 * Maps key paths to groups of INI files and reads and writes their values through QSettings.
 * Opening a key parses the path, finds the file and the stored spelling of the group, and hands
 * back an object with its own QSettings. Typed reads fetch the value as text and parse it; typed
 * writes turn the value into text and mark the key dirty. Pending changes are synced by flush(),
 * which the destructor calls too.
 */
#include "common/qt/SettingsStore.h"

#include "common/qt/QtNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kVendor = QStringLiteral("Zelvaro");

struct KeyPath {
    QString file;       // <A>
    QStringList groups; // <B>, <C> ...
};

// The first two parts must be the fixed ones, in any case; of a remainder A\B\C, file is A and
// groups are B and C. Doubled and trailing separators vanish with the empty parts. On false, out
// is untouched.
bool parsePath(const QString& path, KeyPath& out) {
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0 ||
        parts[1].compare(kVendor, Qt::CaseInsensitive) != 0)
        return false;
    out.file = parts[2];
    out.groups = parts.mid(3);
    return true;
}

// A variable that is set but empty counts as unset.
QString envOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The INI file of key file <A> in a config folder, matched without regard to case;
// the exact name when no such file exists yet.
QString iniFile(const QString& folder, const QString& base) {
    const QString dir = folder + u'/' + kVendor;
    const QString wanted = base + QStringLiteral(".ini");
    // A folder that does not exist lists no entries, so the wanted spelling is returned.
    const QStringList entries = QDir(dir).entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return dir + u'/' + entry;
    return dir + u'/' + wanted;
}

// Walks the group levels, matching each without regard to case. Returns the group
// path as stored (levels that do not exist keep the given spelling) and whether
// every level exists.
QString resolveGroup(QSettings& settings, const QStringList& groups, bool& found) {
    found = true;
    QStringList resolved;
    for (const QString& level : groups) {
        QString actual = level;
        bool hit = false;
        // Below a missing level nothing can exist, so deeper levels are no longer looked up. With
        // "Net/Proxy" stored, the levels net, PROXY, x resolve to "Net/Proxy/x" and found is
        // false.
        if (found) {
            // For the first level the joined path is empty and the children are the file's
            // top-level groups. The endGroup below restores the prefix, so each round starts from
            // the root again.
            settings.beginGroup(resolved.join(u'/'));
            const QStringList children = settings.childGroups();
            settings.endGroup();
            for (const QString& child : children)
                if (child.compare(level, Qt::CaseInsensitive) == 0) {
                    actual = child;
                    hit = true;
                    break;
                }
        }
        found = found && hit;
        resolved << actual;
    }
    return resolved.join(u'/');
}

// An owner-only file and folder before the first write, so secrets never sit in a
// readable file.
void prepareUserFile(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    const QByteArray native = QFile::encodeName(path);
    // There is no O_TRUNC, so a file that has appeared in the meantime keeps its content. The mode
    // takes effect only when this call creates the file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

} // namespace

QString SettingsKey::userFolder() {
    return envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QStringList SettingsKey::machineFolders() {
    return envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
}

// For the machine root the folders are tried in order and the first file that holds the whole
// group wins; create plays no part there. For the user root create lets a missing file or group
// pass, and nothing is written until a value is.
std::unique_ptr<SettingsKey> SettingsKey::open(const QString& path, SettingsRoot root, bool create) {
    KeyPath key;
    if (!parsePath(path, key)) return nullptr;
    if (root == SettingsRoot::LocalMachine) {
        for (const QString& folder : machineFolders()) {
            const QString file = iniFile(folder, key.file);
            // A folder without the file, or with a file lacking the group, is passed over, so a
            // later folder can still supply the key.
            if (!QFileInfo::exists(file)) continue;
            auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
            bool found = false;
            const QString group = resolveGroup(*settings, key.groups, found);
            // The constructor is private, out of reach for make_unique, hence the plain new.
            if (found) return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(settings), group, true));
        }
        return nullptr;
    }
    const QString file = iniFile(userFolder(), key.file);
    const bool fileExists = QFileInfo::exists(file);
    if (!fileExists && !create) return nullptr;
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    bool found = fileExists;
    // With no group levels found comes back true, so for a path that names just the file, the
    // file's existence decides.
    const QString group = resolveGroup(*settings, key.groups, found);
    if (!found && !create) return nullptr;
    return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(settings), group, false));
}

bool SettingsKey::exists(const QString& path, SettingsRoot root) {
    return open(path, root, false) != nullptr;
}

bool SettingsKey::remove(const QString& path) {
    auto key = open(path, SettingsRoot::CurrentUser, false);
    if (!key) return false;
    QSettings& settings = *key->settings_;
    // Without a group the key is the whole file. The clearing is synced before the file is
    // deleted, so that QSettings has no pending change left to write when it is destroyed.
    if (key->group_.isEmpty()) {
        settings.clear();
        settings.sync();
        QFile::remove(settings.fileName());
    } else {
        settings.remove(key->group_);
        // flush() does nothing on a key that is not dirty, so the mark has to be set before the
        // call.
        key->dirty_ = true;
        key->flush();
    }
    key->dirty_ = false;
    return true;
}

SettingsKey::SettingsKey(std::unique_ptr<QSettings> settings, QString group, bool readOnly)
    : settings_(std::move(settings)), group_(std::move(group)), readOnly_(readOnly) {}

// The result of this flush is dropped; a caller who must know whether the write succeeded calls
// flush() first.
SettingsKey::~SettingsKey() {
    flush();
}

QString SettingsKey::fileName() const {
    return settings_->fileName();
}

// Lists the values directly in this group, without those of its sub-groups.
QStringList SettingsKey::valueNames() const {
    settings_->beginGroup(group_);
    QStringList names = settings_->childKeys();
    settings_->endGroup();
    return names;
}

// Gives the full path from the file's root, as "Net/Port" for "port" in group Net, so it can be
// used on settings_ without beginGroup. An empty result means there is no such value.
QString SettingsKey::actualName(const QString& name) const {
    const QStringList names = valueNames();
    for (const QString& stored : names)
        if (stored.compare(name, Qt::CaseInsensitive) == 0)
            return group_.isEmpty() ? stored : group_ + u'/' + stored;
    return QString();
}

bool SettingsKey::hasValue(const QString& name) const {
    return !actualName(name).isEmpty();
}

bool SettingsKey::readRaw(const QString& name, QString& out) const {
    const QString stored = actualName(name);
    if (stored.isEmpty()) return false;
    const QVariant value = settings_->value(stored);
    // A hand-written text with commas comes back as a list.
    out = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    return true;
}

QString SettingsKey::readText(const QString& name, const QString& def) const {
    QString raw;
    return readRaw(name, raw) ? raw : def;
}

int SettingsKey::readInteger(const QString& name, int def) const {
    QString raw;
    if (!readRaw(name, raw)) return def;
    return ParseIntText(raw).value_or(def);
}

// A number is tried before the words: "2" is true, "0" is false, and a text such as "yes" gives
// def.
bool SettingsKey::readBool(const QString& name, bool def) const {
    QString raw;
    if (!readRaw(name, raw)) return def;
    // The number reader trims for itself; the two word comparisons need it done here.
    raw = raw.trimmed();
    if (const auto value = ParseIntegerText(raw)) return *value != 0;
    if (raw.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (raw.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    return def;
}

double SettingsKey::readFloat(const QString& name, double def) const {
    QString raw;
    if (!readRaw(name, raw)) return def;
    // '.' as the mark, never the locale's; "inf" and "nan" are no value.
    return ParseDecimalText(raw, DecimalMark::Dot, true).value_or(def);
}

void SettingsKey::writeText(const QString& name, const QString& value) {
    if (readOnly_) return;
    QString stored = actualName(name);
    // An existing value is written under its stored spelling, so "port" updates "Port" instead of
    // adding a second entry. Only a new name takes the caller's spelling.
    if (stored.isEmpty()) stored = group_.isEmpty() ? name : group_ + u'/' + name;
    settings_->setValue(stored, value);
    dirty_ = true;
}

void SettingsKey::writeInteger(const QString& name, int value) {
    writeText(name, QString::number(value));
}

void SettingsKey::writeBool(const QString& name, bool value) {
    writeInteger(name, value ? 1 : 0);
}

// 17 significant digits bring every finite double back unchanged: 0.1 is stored as
// 0.10000000000000001. QString::number uses '.' whatever the locale, which is the mark readFloat
// expects.
void SettingsKey::writeFloat(const QString& name, double value) {
    writeText(name, QString::number(value, 'g', 17));
}

bool SettingsKey::deleteValue(const QString& name) {
    if (readOnly_) return false;
    const QString stored = actualName(name);
    if (stored.isEmpty()) return false;
    settings_->remove(stored);
    dirty_ = true;
    return true;
}

bool SettingsKey::flush() {
    if (readOnly_ || !dirty_) return true;
    dirty_ = false;
    const QString file = settings_->fileName();
    if (!QFileInfo::exists(file)) prepareUserFile(file);
    // The chmod after the sync also narrows a file that existed before with wider rights, which
    // prepareUserFile is not called for.
    settings_->sync();
    ::chmod(QFile::encodeName(file).constData(), 0600);
    return settings_->status() == QSettings::NoError;
}
