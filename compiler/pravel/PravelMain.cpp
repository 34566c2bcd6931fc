// Pravel: the add-on compiler the engine starts for "setmacro".
//
//   Pravel [--plain] [--stamp <text>] D <name>.SPD
//
// Compiles the source against the running project's engine file (DRAVIX_ENGINE_FILE, else AF=
// of DRAVIX.CFG in the working folder, else STDQVE.QVE) into <name>.QVD beside the source, and
// writes the listing <name>.LST. Exit status: 0 success, 1 compile errors, 2 usage or file failure.

#include "common/CommandLine.h"
#include "common/FileRewrite.h"
#include "common/TextUtils.h"
#include "compiler/AddOnCompiler.h"
#include "compiler/CompileStamp.h"
#include "compiler/EngineFileReader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Gives nothing when the file cannot be opened. An empty file gives an empty text, which still
// counts as read. Binary mode keeps the bytes as they are.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// The first source that names a file wins; whether that file exists is not tested here, so main
// reports a wrong path. An empty environment variable counts as not set.
std::string engineFilePath() {
    if (const char* env = std::getenv("DRAVIX_ENGINE_FILE"); env && *env) return env;
    if (auto cfg = readFile("DRAVIX.CFG")) {
        size_t start = 0;
        while (start < cfg->size()) {
            size_t end = cfg->find('\n', start);
            // The last line may lack its line break.
            if (end == std::string::npos) end = cfg->size();
            std::string line = StrTrim(std::string_view(*cfg).substr(start, end - start));
            start = end + 1;
            // The key may be in either case, and blanks after it are dropped: "af= HAUS.QVE" gives
            // "HAUS.QVE". A line with nothing after "AF=" is too short to pass and the search goes
            // on.
            if (line.size() > 3 && StrUpperDe(line.substr(0, 3)) == "AF=") return StrTrim(line.substr(3));
        }
    }
    return "STDQVE.QVE";
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line("Pravel", "[OPTION]... D FILE.SPD",
                      "Compiles the add-on macros of FILE.SPD into FILE.QVD against the engine file, "
                      "with the listing FILE.LST.",
                      {{"plain", "", "accepted as the project compiler takes it; changes nothing here"},
                       {"stamp", "TEXT", "the compile stamp written (else the time now)"}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    const std::vector<std::string>& words = line.Words();
    if (words.size() != 2 || words[0] != "D" || words[1].size() < 4) return line.UsageFault();
    const std::string stamp = line.Value("stamp", compiler::nowStamp());
    const std::string& source = words[1];
    // Cuts the last three characters and keeps the dot: "HAUS.SPD" gives "HAUS.", then "HAUS.QVD"
    // and "HAUS.LST". The extension itself is not checked. Both old results are removed before any
    // work, so a failed run does not leave an earlier add-on file that looks current.
    const std::string stem = source.substr(0, source.size() - 3);
    const std::string addOnPath = stem + "QVD", listingPath = stem + "LST";
    ::unlink(addOnPath.c_str());
    ::unlink(listingPath.c_str());

    compiler::AddOnResult result;
    int status = 0;
    const std::optional<std::string> text = readFile(source);
    const std::string enginePath = engineFilePath();
    // Read only when the source could be read, so an unreadable source must be tested first below;
    // otherwise it would be reported as a missing project file.
    const std::optional<std::string> engineText = text ? readFile(enginePath) : std::nullopt;
    std::string why;
    std::optional<enginefile::Project> project;
    if (engineText) project = compiler::readEngineFileSymbols(*engineText, &why);
    if (!text) {
        result.listing.error(901, "Datei " + source + " nicht lesbar");
        status = 2;
    } else if (!engineText) {
        result.listing.error(904, "Projektdatei " + enginePath + " nicht gefunden");
        status = 2;
    } else if (!project) {
        result.listing.error(904, "Projektdatei " + enginePath + " fehlerhaft: " + why);
        status = 2;
    } else {
        // Replaces the whole result, listing included; the branches above instead put their error
        // into the empty one.
        result = compiler::compileAddOn(*text, *project, stamp);
        status = result.listing.ok() ? 0 : 1;
    }
    // The add-on file is written before the listing, so that a failure to write it (903) still
    // appears there.
    if (status == 0) {
        std::string error;
        if (!RewriteFile(addOnPath, result.file, 0644, &error)) {
            result.listing.error(903, addOnPath + ": " + error);
            status = 2;
        }
    }
    // Written after failures too, since it carries their messages. If it cannot be written, the
    // status becomes 2 even after compile errors.
    if (!RewriteFile(listingPath, result.listing.text(), 0644)) status = 2;
    return status;
}
