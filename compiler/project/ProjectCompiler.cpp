/*
 * Compiles a work file in stages, with one status deciding whether the next stage runs. Old
 * results are removed, the file is checked and then read into a model while an observer collects
 * its lines; mapProject joins both into a project, which is serialised and written. A failure goes
 * into the listing instead of ending the function, so the listing is still written at the end of a
 * failed run.
 */
#include "compiler/project/ProjectCompiler.h"

#include "common/EngineFileBuilder.h"
#include "common/FileRewrite.h"
#include "common/qt/QtCp1252.h"
#include "compiler/CompileStamp.h"
#include "compiler/Listing.h"
#include "compiler/project/ProjectMapping.h"
#include "compiler/project/WorkFileFrame.h"
#include "compiler/project/WorkFileLines.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectModel.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace quintor;

namespace projectcompiler {

namespace {

namespace fs = std::filesystem;

// Keeps the reader's messages for the listing.
class MessageCollector final : public UserPrompts {
public:
    // Answers without a user: Ok where the buttons are Ok or OkCancel, Cancel for other sets.
    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons buttons) override {
        messages.push_back(toCp1252(text));
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageAnswer::Ok
                                                                                   : MessageAnswer::Cancel;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        text.clear();
        return false;
    }
    std::vector<std::string> messages;
};

// A reader message without the text of the line it names: a refused line may hold a secret,
// so only its key (up to '=') is kept.
std::string withoutLineText(const std::string& message) {
    // "Bad line: PW=abc" becomes "Bad line: PW=". Without '=' there is no key to cut at, so at
    // most 20 characters of the line stay; a message without ": " is returned whole.
    const size_t colon = message.find(": ");
    if (colon == std::string::npos) return message;
    const std::string line = message.substr(colon + 2);
    const size_t eq = line.find('=');
    return message.substr(0, colon + 2) + (eq == std::string::npos ? line.substr(0, 20) : line.substr(0, eq + 1));
}

bool removeIfThere(const fs::path& path, std::string& why) {
    // A missing file counts as removed. errno means something only after unlink has failed, hence
    // the order of the tests.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    why = path.string() + ": " + std::strerror(errno);
    return false;
}

} // namespace

int compileWorkFile(const std::string& workFile, const CompileOptions& options, std::string* problem) {
    const fs::path work(workFile);
    const fs::path folder = work.has_parent_path() ? work.parent_path() : fs::path(".");
    const fs::path enginePath = folder / kEngineFileName;
    const fs::path listingPath = folder / kListingFileName;

    compiler::Listing listing;
    int status = kCompiled;
    std::string why;
    // Clearing first keeps a run that fails later from leaving the engine file of an earlier one.
    // The second removal is skipped when the first fails, so why names the file that failed.
    const bool cleared = removeIfThere(enginePath, why) && removeIfThere(listingPath, why);
    if (!cleared) {
        listing.error(903, why);
        status = kFileFailure;
    }

    enginefile::Project project;
    if (status == kCompiled) {
        struct stat st {};
        if (::stat(work.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(work.c_str(), R_OK) != 0) {
            listing.error(901, "Datei " + work.string() + " nicht gefunden");
            status = kFileFailure;
        }
    }
    if (status == kCompiled) {
        // Only a whole work file is compiled: an empty file, noise or the wrong key is no
        // project, even where the reader would take it for an empty one.
        QFile file(QFile::decodeName(QByteArray::fromStdString(work.string())));
        // Starts out as a failure, so a file that cannot be opened takes the same branch as a bad
        // frame; only code 0 from the check lets the run go on.
        FrameProblem frame{901, "Datei " + work.string() + " nicht lesbar"};
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            frame = checkWorkFileFrame(std::string_view(bytes.constData(), size_t(bytes.size())));
        }
        if (frame.code != 0) {
            listing.error(frame.code, frame.message);
            status = kFileFailure;
        }
    }
    if (status == kCompiled) {
        ProjectModel model;
        MessageCollector messages;
        model.setPrompts(&messages);
        ProgramSettings settings;
        WorkFileLines lines;
        WorkFileCollector collector(lines);
        LoadOptions load;
        // Holds the collector by reference and fills lines during the load, so both must outlive
        // the call, and lines is complete only after it.
        load.observer = [&collector](const ProjectLine& line) { collector(line); };
        const LoadResult result = LoadProjectFile(model, settings, QFile::decodeName(QByteArray::fromStdString(work.string())), load);
        auto message = [&messages](const char* fallback) {
            // The last message wins; the fallback serves a reader that failed without one.
            return messages.messages.empty() ? std::string(fallback) : withoutLineText(messages.messages.back());
        };
        switch (result) {
        case LoadResult::Loaded:
            project = mapProject(model, lines, listing);
            break;
        case LoadResult::ChecksumError:
            // The literal is split because a hex escape takes in every hex digit that follows: the
            // 'f' would otherwise become part of \xFC.
            listing.error(902, message("Pr\xFC" "fsumme falsch"));
            status = kFileFailure;
            break;
        default:
            listing.error(901, message("Datei nicht lesbar"));
            status = kFileFailure;
            break;
        }
        // messages is declared after model and so is destroyed before it; the model must not keep
        // a pointer to it.
        model.setPrompts(nullptr);
    }

    std::string engineText;
    if (status == kCompiled && listing.ok()) {
        project.versionLine = enginefile::versionLineFor(
            false, "ZephCompile " + (options.stamp.empty() ? compiler::nowStamp() : options.stamp));
        enginefile::WriteOptions write;
        if (!options.plain) {
            std::random_device random;
            // The remainder is 0 to 222, so the key lies in 1 to 223 and is never 0.
            write.scrambleKey = static_cast<unsigned char>(1 + random() % 223);
            write.filler1 = static_cast<char>('a' + random() % 26);
            write.filler2 = static_cast<char>('a' + random() % 26);
        }
        try {
            engineText = enginefile::writeEngineFile(project, write);
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            // Only the text before the first ": " is listed; without that separator find gives
            // npos and the whole text stays.
            listing.error(915, what.substr(0, what.find(": ")));
        }
    }
    // Errors listed by the mapping or the writer have left status untouched; here they become
    // kCompileErrors, before the engine file can be written.
    if (status == kCompiled && !listing.ok()) status = kCompileErrors;
    if (status == kCompiled) {
        std::string error;
        if (!RewriteFile(enginePath.string(), engineText, 0600, &error)) {
            listing.error(903, enginePath.string() + ": " + error);
            status = kFileFailure;
        }
    }
    if (status == kCompiled) {
        int bytes = 0;
        for (const auto& o : project.objects)
            bytes += int(o.code.size());
        listing.info(std::to_string(project.objects.size()) + " Objekte, " +
                     std::to_string(project.variables.size()) + " Variablen, " + std::to_string(bytes) +
                     " Bytes Code");
    }
    std::string error;
    // The listing may quote project lines with their secrets: owner-only as the engine file.
    if (!RewriteFile(listingPath.string(), listing.text(), 0600, &error)) {
        if (problem) *problem = listingPath.string() + ": " + error;
        // An engine file must not stay without its listing, so it is withdrawn. A status that
        // already tells of a failure is kept.
        if (status == kCompiled) {
            ::unlink(enginePath.c_str());
            status = kFileFailure;
        }
    }
    // A failed listing write has already filled *problem and is not overwritten. Text the caller
    // left in the string also suppresses the copy.
    if (problem && problem->empty() && status != kCompiled)
        for (const std::string& line : listing.lines())
            *problem += line + "\n";
    return status;
}

} // namespace projectcompiler
