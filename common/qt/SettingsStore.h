// The programs' settings store: a key path "Software\Zelvaro\<A>\<B>..." is the
// group <B>... of the INI file Zelvaro/<A>.ini. The user's files live under
// $XDG_CONFIG_HOME (default ~/.config), are created owner-only (0600) and are
// writable; the same files under $XDG_CONFIG_DIRS (default /etc/xdg) are the
// read-only machine-wide fallback. File, group and value names are matched without
// regard to case. Every typed read has a default, and a value that does not parse
// as the asked type reads as that default.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

enum class SettingsRoot { CurrentUser, LocalMachine };

class SettingsKey {
public:
    // Opens a key. A missing key gives nullptr unless create is set (user root only;
    // the machine root is never written). Paths may use '\' or '/'.
    static std::unique_ptr<SettingsKey>
    open(const QString& path, SettingsRoot root = SettingsRoot::CurrentUser, bool create = false);
    static bool exists(const QString& path, SettingsRoot root = SettingsRoot::CurrentUser);
    // Removes the key with its values and sub-keys (user root only); true when it existed.
    static bool remove(const QString& path);

    // The folders the two roots read from: the user's one, then the machine's.
    static QString userFolder();
    static QStringList machineFolders();

    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    bool isReadOnly() const { return readOnly_; }
    QString fileName() const;
    QStringList valueNames() const;
    bool hasValue(const QString& name) const;

    QString readText(const QString& name, const QString& def = {}) const;
    int readInteger(const QString& name, int def) const;
    // Integers (non-zero is true) and the words true and false.
    bool readBool(const QString& name, bool def) const;
    double readFloat(const QString& name, double def) const;

    // Writes are ignored on a read-only key.
    void writeText(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeFloat(const QString& name, double value);
    bool deleteValue(const QString& name);

    // Writes pending changes to disk; false when the file could not be written.
    bool flush();

private:
    SettingsKey(std::unique_ptr<QSettings> settings, QString group, bool readOnly);
    QString actualName(const QString& name) const;
    bool readRaw(const QString& name, QString& out) const;

    std::unique_ptr<QSettings> settings_;
    QString group_;
    bool readOnly_;
    bool dirty_ = false;
};
