// The catalogue files of the program folder as any bytes: a device list
// (Devices/*.FIL) with the device-type files it names, one device-type file,
// and a device definition file (DEV<SysID>.QVX, scrambled here from the input's
// lines). The first byte picks the file and the detail letter looked up.
#include "common/ScrambledFile.h"
#include "config/model/ModuleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace quintor;

namespace {

const QString& Folder() {
    static QTemporaryDir dir;
    static const QString path = [] {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("Devices"))) std::abort();
        return dir.path();
    }();
    return path;
}

void WriteFile(const QString& name, std::string_view bytes) {
    QFile file(Folder() + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static ProjectModel model; // silent prompts
    model.ModulTypeList.clear();
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char details[] = {'S', 'D', 'T', 'A', 'K', 'W'};
    switch (data[0] % 3) {
    case 0:
        // The named files: one readable type file, the list itself, one missing.
        WriteFile(QStringLiteral("Devices/a.json"),
                  R"({"hdwmodule":{"system":"5000","manudescr":"P1","descr":"Plain","pict":"U_P"}})");
        WriteFile(QStringLiteral("Devices/LIST.FIL"), text);
        ReadDeviceFileList(model, Folder(), QStringLiteral("Devices/LIST.FIL"));
        break;
    case 1:
        WriteFile(QStringLiteral("Devices/T.json"), text);
        ReadDeviceTypeHeader(model, Folder(), QString(), QString(), QStringLiteral("T.json"));
        break;
    default: {
        const std::vector<std::string> lines = Lines(text);
        WriteFile(QStringLiteral("DEV1.QVX"), ScrambleFileText(lines));
        const QString key = QString::fromLatin1(lines.front().substr(0, lines.front().find(';')));
        (void)FindDeviceRecord(model, Folder(), QStringLiteral("DEV1.QVX"), key);
        TDevice device;
        device.SysID = 1;
        device.DevID = static_cast<std::uint32_t>(key.toUInt());
        device.HdwDetail = QChar::fromLatin1(details[(data[0] >> 2) % sizeof details]);
        device.ObjP = PPSObj::create(std::make_unique<TPSObj>());
        ReadDevDefinition(model, Folder(), device);
        device.ObjP.free();
        break;
    }
    }
    for (int i = 0; i < model.ModulTypeList.count(); ++i)
        if (!model.ModulTypeList.object(i)) std::abort();
    return 0;
}
