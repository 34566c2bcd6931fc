// The installation's defaults file (<product>.GLD) as any bytes, plain or
// scrambled (here from the input's lines when the first byte is odd): read
// into a fresh model, its lines written back and read again.
#include "common/ScrambledFile.h"
#include "config/model/DefaultsFile.h"
#include "config/model/ProjectMode.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace quintor;

namespace {

const QString& Folder() {
    static QTemporaryDir dir;
    static const QString path = dir.isValid() ? dir.path() : (std::abort(), QString());
    return path;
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
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ProjectModel model; // silent prompts
    model.ProductFileBase = QStringLiteral("QuintorZephX");
    SetProjectModeFlag(model, (data[0] & 2) != 0);
    const std::string bytes = (data[0] & 1) != 0 ? ScrambleFileText(Lines(text)) : std::string(text);
    {
        QFile file(DefaultsFilePath(model, Folder()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    LoadDefaultsFile(model, Folder());
    const QStringList written = GlobalDefaultsLines(model, u'#');
    ProjectModel again;
    DefaultsSection section = DefaultsSection::None;
    for (const QString& line : written)
        ReadDefaultsLine(again, section, line, u'#', true);
    return 0;
}
