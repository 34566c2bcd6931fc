// The configuration program's settings files as any bytes: the input, cut at
// NUL bytes, is Quintorix.ini, central.ini, Ulbrenta.ini (the older
// connection file) and WEBQUARREL.ini of a fresh settings folder. The
// settings are loaded, saved, registered after a compile run and loaded again.
#include "config/model/ProgramSettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quintor;

namespace {

// In memory where the machine has it: every settings save syncs its file.
const QString& Root() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-settings-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/fuzz-settings-XXXXXX"));
    static const QString path = dir.isValid() ? dir.path() : (std::abort(), QString());
    return path;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ProjectModel model; // silent prompts
    // One folder for every input, emptied before each: the settings store's
    // files stay cached by name, and a folder per input would grow the cache.
    static const QString user = Root() + QStringLiteral("/user");
    static const QString machine = Root() + QStringLiteral("/machine");
    static const bool made = [] {
        if (!QDir().mkpath(user + QStringLiteral("/Zelvaro")) || !QDir().mkpath(machine)) std::abort();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(machine));
        return true;
    }();
    (void)made;
    QDir folder(user + QStringLiteral("/Zelvaro"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (!folder.remove(name)) std::abort();
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const char* names[] = {"Quintorix.ini", "central.ini", "Ulbrenta.ini", "WEBQUARREL.ini"};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
        WriteFile(user + QStringLiteral("/Zelvaro/") + QLatin1String(names[i]), parts[i]);
    {
        ProgramSettings settings;
        model.EinstData = TEinstData{};
        LoadSettings(model, settings);
        LoadConnectionSettings(model);
        SaveSettings(model, settings);
        SaveConnectionSettings(model);
        RegisterCompiledProject(model, settings);
        ProgramSettings again;
        LoadSettings(model, again);
        LoadConnectionSettings(model);
    }
    model.EinstData = TEinstData{};
    return 0;
}
