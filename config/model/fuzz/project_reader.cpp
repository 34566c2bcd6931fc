// Feeds arbitrary bytes to the project file reader, opening or importing, and
// writes back what it read. Plain and scrambled inputs both come in: a seed
// that starts with "@QVX317 - " is read with its key.
//
// One model serves every input. Before each read and after the input it is put
// back to a fresh model's state: an input's interfaces, types and settings would
// otherwise stay for all later inputs, and every write would grow with them.
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectMode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quintor;

namespace {

void Reset(ProjectModel& model, ProgramSettings& settings, const ProgramSettings& fresh) {
    model.FreeProjectLists();
    model.ClearProject();
    model.EinstData = TEinstData{};
    model.ProjectData = TProjectData{};
    model.MailData = TMailData{};
    settings = fresh;
}

} // namespace

// A read allocates for every line, and most of a run went into the allocator's
// bookkeeping: short allocation stacks in reports and no fill of new blocks (it
// catches nothing AddressSanitizer reports). The quarantine that catches a use
// after free holds 16 MB, the frees of the last few dozen inputs: with the
// default 256 MB every allocation of a run touched a fresh page. Freed memory
// stays with the allocator: given back to the system, it came back as page
// faults a few inputs later.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=4:max_malloc_fill_size=0:quarantine_size_mb=16:"
           "allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ProjectModel model; // silent prompts
    static const ProgramSettings fresh;
    static ProgramSettings settings;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Opened plainly or imported in multi-project mode, by the input's length:
    // each input is read and written once.
    {
        const bool multi = (size & 1) != 0;
        Reset(model, settings, fresh);
        SetProjectModeFlag(model, multi);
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
    // What the input made is freed with it, so the leak check sees only real leaks.
    Reset(model, settings, fresh);
    return 0;
}
