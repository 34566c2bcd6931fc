// Feeds arbitrary bytes to the project file reader, opening and importing, and
// writes back what it read. Plain and scrambled inputs both come in: a seed
// that starts with "@QVX317 - " is read with its key.
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ProjectModel model; // silent prompts
    static ProgramSettings settings;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool multi : {false, true}) {
        model.ClearProject();
        model.EinstData.MultiProjMode = multi;
        model.NewerFileRefusals = 3; // newer builds load with the warning, so the rest is read
        int lines = 0;
        LoadOptions options;
        options.kind = multi ? LoadKind::Import : LoadKind::Open;
        options.observer = [&lines](const ProjectLine& line) {
            if (line.number != lines + 2) std::abort();
            ++lines;
        };
        LoadProjectData(model, settings, bytes, QStringLiteral("fuzz.SPG"), options);
        (void)ProjectFileBytes(model, settings, QStringLiteral("fuzz"));
    }
    return 0;
}
