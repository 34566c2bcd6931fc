/*
 * Checks the settings store that maps registry-like key paths to INI files in the user's and the
 * machine's config folders. Each test first creates a TempXdgFolders, so the real settings stay
 * untouched. Files are either written through SettingsKey itself or seeded directly with
 * QSettings, then read back through a newly opened key. User keys can be written and removed,
 * machine keys can only be read.
 */
#include "common/qt/SettingsStore.h"
#include "testsupport/qt/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The last part is the group and the one before it the file: this key is [INITALL] in
// Zelvaro/Quintorix.ini. "Software" does not appear in the file path.
const QString kKey = QStringLiteral("Software\\Zelvaro\\Quintorix\\INITALL");

// Writes past SettingsKey, so reading is checked against a file the class did not make. The value
// is on disk on return because the QSettings destructor writes pending changes.
void seed(const QString& folder, const QString& file, const QString& group, const QString& name,
          const QString& value) {
    QDir().mkpath(folder + QStringLiteral("/Zelvaro"));
    QSettings settings(folder + QStringLiteral("/Zelvaro/") + file, QSettings::IniFormat);
    settings.setValue(group + u'/' + name, value);
}

// Keeps the permission bits and drops the file type. A file that cannot be examined gives 0, which
// no expected mode equals.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(SettingsStore, OpensWithoutCreatingAndWritesOwnerOnlyFiles) {
    TempXdgFolders xdg;
    // Opening without the create flag must leave no trace, not even the folder.
    EXPECT_EQ(SettingsKey::open(kKey), nullptr);
    EXPECT_FALSE(QDir(xdg.user() + QStringLiteral("/Zelvaro")).exists());
    {
        // Slashes work like backslashes in a path. The key lives in its own block so that it is
        // closed before the file is read again.
        auto key = SettingsKey::open(QStringLiteral("Software/Zelvaro/Quintorix/INITALL"),
                                     SettingsRoot::CurrentUser, true);
        ASSERT_NE(key, nullptr);
        // The comma is deliberate: unquoted in an INI file it would split the value into a list,
        // yet the text has to come back whole.
        key->writeText(QStringLiteral("OWNIP"), QStringLiteral("10.0.0.5, a"));
        key->writeInteger(QStringLiteral("OWNPORT"), 3105);
        key->writeBool(QStringLiteral("AUTOLOAD"), false);
        key->writeFloat(QStringLiteral("GEOLANG"), 7.25);
        EXPECT_TRUE(key->flush());
    }
    const QString file = xdg.user() + QStringLiteral("/Zelvaro/Quintorix.ini");
    EXPECT_EQ(modeOf(file), 0600u);
    // Key, file and value names are matched without regard to case, although file names on Linux
    // differ by case.
    auto key = SettingsKey::open(QStringLiteral("software\\zelvaro\\QUINTORIX\\initall"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readText(QStringLiteral("ownip")), QStringLiteral("10.0.0.5, a"));
    EXPECT_EQ(key->readInteger(QStringLiteral("OwnPort"), 0), 3105);
    EXPECT_FALSE(key->readBool(QStringLiteral("AUTOLOAD"), true));
    EXPECT_DOUBLE_EQ(key->readFloat(QStringLiteral("GEOLANG"), 0), 7.25);
    EXPECT_EQ(key->readInteger(QStringLiteral("MISSING"), 42), 42);
}

// The defaults 99, true and 9.5 differ from the stored numbers, so a fallback shows. "2.5" is no
// integer and gives 99 but reads as a float; "nan" and "-inf" are refused as floats.
TEST(SettingsStore, ValuesOfTheWrongTypeReadAsTheirDefault) {
    TempXdgFolders xdg;
    struct Case {
        const char* stored;
        int asInt;
        bool asBool;
        double asFloat;
    } cases[] = {
        {"12", 12, true, 12.0}, {"-3", -3, true, -3.0},  {"0", 0, false, 0.0},
        {"abc", 99, true, 9.5}, {"true", 99, true, 9.5}, {"FALSE", 99, false, 9.5},
        {"2.5", 99, true, 2.5}, {"", 99, true, 9.5},     {"1e3", 99, true, 1000.0},
        {"nan", 99, true, 9.5}, {"-inf", 99, true, 9.5}, {"+4", 4, true, 4.0},
    };
    for (const Case& c : cases) {
        // Each round overwrites the same value V and opens the key anew.
        seed(xdg.user(), QStringLiteral("Quintorix.ini"), QStringLiteral("INITALL"), QStringLiteral("V"),
             QString::fromLatin1(c.stored));
        auto key = SettingsKey::open(kKey);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->readInteger(QStringLiteral("V"), 99), c.asInt) << c.stored;
        EXPECT_EQ(key->readBool(QStringLiteral("V"), true), c.asBool) << c.stored;
        EXPECT_DOUBLE_EQ(key->readFloat(QStringLiteral("V"), 9.5), c.asFloat) << c.stored;
        // Text has no wrong type: even an empty stored value is returned in place of the default
        // "d".
        EXPECT_EQ(key->readText(QStringLiteral("V"), QStringLiteral("d")), QString::fromLatin1(c.stored));
    }
}

TEST(SettingsStore, MachineFilesAreAReadOnlyFallback) {
    TempXdgFolders xdg;
    seed(xdg.machine(), QStringLiteral("central.ini"), QStringLiteral("CONNECTION"), QStringLiteral("CENTIP"),
         QStringLiteral("192.168.1.9"));
    const QString path = QStringLiteral("Software\\Zelvaro\\central\\CONNECTION");
    // Without a root given, the user's settings are meant, and the key is only in the machine
    // folder.
    EXPECT_FALSE(SettingsKey::exists(path));
    auto key = SettingsKey::open(path, SettingsRoot::LocalMachine);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isReadOnly());
    EXPECT_EQ(key->readText(QStringLiteral("centip")), QStringLiteral("192.168.1.9"));
    // Writing to a read-only key has no effect and reports nothing, whereas deleting returns
    // false. Reopening below shows that the file kept its value.
    key->writeText(QStringLiteral("CENTIP"), QStringLiteral("x"));
    EXPECT_FALSE(key->deleteValue(QStringLiteral("CENTIP")));
    key.reset();
    EXPECT_EQ(SettingsKey::open(path, SettingsRoot::LocalMachine)->readText(QStringLiteral("CENTIP")),
              QStringLiteral("192.168.1.9"));
    // The file exists but the group does not, and that is enough for no key.
    EXPECT_EQ(
        SettingsKey::open(QStringLiteral("Software\\Zelvaro\\central\\OTHER"), SettingsRoot::LocalMachine),
        nullptr);
}

// A path ending in a group removes that group, one ending in the file name removes the whole file.
// Two files are seeded so that both ways can be seen.
TEST(SettingsStore, DeletesValuesAndWholeKeys) {
    TempXdgFolders xdg;
    seed(xdg.user(), QStringLiteral("Ulbrenta.ini"), QStringLiteral("CONNECTION"), QStringLiteral("CENTIP"),
         QStringLiteral("a"));
    seed(xdg.user(), QStringLiteral("Ulbrenta.ini"), QStringLiteral("CONNECTION"), QStringLiteral("EXECIP"),
         QStringLiteral("b"));
    seed(xdg.user(), QStringLiteral("Quintorix.ini"), QStringLiteral("INITALL"), QStringLiteral("PWTOP"),
         QStringLiteral("1"));
    seed(xdg.user(), QStringLiteral("Quintorix.ini"), QStringLiteral("ASTRO"), QStringLiteral("PLZ"),
         QStringLiteral("1"));
    {
        auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Ulbrenta\\Connection"));
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(key->deleteValue(QStringLiteral("centip")));
        // The first call took the value away, so the second finds nothing to delete and says so.
        EXPECT_FALSE(key->deleteValue(QStringLiteral("centip")));
    }
    auto reopened = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Ulbrenta\\CONNECTION"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->valueNames(), QStringList{QStringLiteral("EXECIP")});
    // Closed before the file under it is removed.
    reopened.reset();

    EXPECT_TRUE(SettingsKey::remove(QStringLiteral("Software\\Zelvaro\\ulbrenta")));
    EXPECT_FALSE(QFile::exists(xdg.user() + QStringLiteral("/Zelvaro/Ulbrenta.ini")));
    EXPECT_FALSE(SettingsKey::remove(QStringLiteral("Software\\Zelvaro\\Ulbrenta")));

    // Only INITALL goes; ASTRO in the same file has to survive.
    EXPECT_TRUE(SettingsKey::remove(QStringLiteral("Software\\Zelvaro\\Quintorix\\initall")));
    EXPECT_FALSE(SettingsKey::exists(kKey));
    EXPECT_TRUE(SettingsKey::exists(QStringLiteral("Software\\Zelvaro\\Quintorix\\ASTRO")));
}
