// qvxtool scramble IN OUT      writes IN's lines as a scrambled file (new random key)
//                              with IN's permissions (the shipped catalogue is public)
// qvxtool descramble IN [OUT]  writes the plain lines of a scrambled file (a plain
//                              file passes unchanged) to OUT or standard output
// qvxtool check FILE           checks a project file's header, checksum and build
// qvxtool resave IN OUT        reads a project file into the model and writes it to OUT
#include "common/CommandLine.h"
#include "common/FileRewrite.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"

#include <QFileInfo>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace quintor;

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

const TCommandLine& commandLine() {
    static const TCommandLine line(
        "qvxtool", "scramble IN OUT | descramble IN [OUT] | check FILE | resave IN OUT",
        "Makes and reads the scrambled data files: scramble writes IN's lines scrambled (a new random key), "
        "descramble the plain lines of a scrambled file to OUT or standard output, check checks a project "
        "file's header, checksum and build, resave reads a project file into the model and writes it to OUT.",
        {});
    return line;
}

int usage() {
    return commandLine().UsageFault();
}

class PrintedPrompts final : public UserPrompts {
public:
    int count = 0;
    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons buttons) override {
        ++count;
        std::fprintf(stderr, "qvxtool: %s\n", text.toUtf8().constData());
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageAnswer::Ok
                                                                                    : MessageAnswer::No;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        text.clear();
        return false;
    }
};

// Header, checksum (line 2 up to the line before "@CS=") and the "VER=" build.
int check(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        std::puts("empty file");
        return 1;
    }
    const std::string& header = lines.front();
    if (header.empty() || header[0] != '@') {
        std::puts("plain file: no checksum");
        return 0;
    }
    if (header.compare(0, kScrambleHeader.size(), kScrambleHeader) != 0 || header.size() < 13) {
        std::puts("wrong header");
        return 1;
    }
    const auto key = static_cast<unsigned char>(static_cast<unsigned char>(header[header.size() - 2]) -
                                                kScrambleKeyOffset);
    std::int32_t sum = 0;
    bool closed = false;
    long long stored = 0;
    std::string build;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        DescrambleLine(key, line);
        if (line.rfind("@CS=", 0) == 0) {
            closed = true;
            stored = std::atoll(line.c_str() + 4);
            break;
        }
        sum = AddLineChecksum(sum, line);
        if (line.rfind("VER=", 0) == 0) {
            build = line.substr(line.rfind('/') + 1);
            build.erase(0, build.find_first_not_of(' '));
            build = build.substr(0, 6);
        }
    }
    std::printf("header ok, key %u\nbuild %s\n", key, build.empty() ? "(none)" : build.c_str());
    if (!closed) {
        std::printf("checksum line missing (computed %d)\n", sum);
        return 1;
    }
    if (stored != sum) {
        std::printf("checksum wrong: stored %lld, computed %d\n", stored, sum);
        return 1;
    }
    std::printf("checksum ok (%d)\n", sum);
    return 0;
}

// The @Config values that the program takes from its settings and its defaults file, not
// from the project file (the engine's and the central's addresses, the start options, the
// heating profiles, the interfaces): taken from the file being resaved, so that they come
// through as the program wrote them.
void restoreSettings(ProjectModel& m, const std::vector<QString>& configLines) {
    TEinstData& e = m.EinstData;
    for (const QString& line : configLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        const QStringList f = value.split(u';');
        if (key == u"HDWIP") {
            e.IPCentr = f.value(0);
            e.IPDravx = f.value(1);
            if (const auto port = ParseIntText(f.value(2))) e.PortDravx = *port;
        } else if (key == u"SAVEVAL") {
            e.SaveExeFile = value.trimmed() == u"1";
        } else if (key == u"LIMSTART") {
            e.RequestLimitStart = ParseIntText(value).value_or(0);
        } else if (key == u"NOHDWREQ") {
            e.NoHdwRequest = value.trimmed() == u"1";
        } else if (key == u"SMSCode") {
            // Older files keep it here only.
            if (e.SMSCode.trimmed().isEmpty()) e.SMSCode = value;
        } else if (key == u"HEATPR") {
            e.HeatProfs = value;
        } else if (key == u"HIF") {
            auto h = std::make_unique<THdwInterface>();
            h->Name = f.value(1);
            h->IType = ParseIntText(f.value(2)).value_or(0);
            h->IPAdr = f.value(3);
            h->IPPort = ParsePortText(f.value(4)).value_or(0); // beyond 65535: no port, not cut to 16 bits
            h->SysID = ParseIntText(f.value(5)).value_or(0);
            h->HdwAddr = f.value(6);
            const bool fhz = h->IType >= ITypeFHZ2000 && h->IType <= ITypeFHZ1300;
            auto& list = fhz ? m.FHZInterfList : m.HdwInterfList;
            const QString name = h->Name;
            if (!list.contains(name)) list.add(name, h.release());
        }
    }
}

int resave(const char* in, const char* out) {
    ProjectModel model;
    PrintedPrompts prompts;
    model.setPrompts(&prompts);
    model.InitGlobalDefs();
    model.InitDayList();
    model.ProgramVersion = QStringLiteral("4.1");
    // The type tables as the program loads them at its start.
    model.EnabledSystems = QStringLiteral("HM;FHZ;");
    LoadStateInfoList(model);
    LoadTypStrRec(model);
    RebuildTypList(model);
    ProgramSettings settings;
    settings.DataDir = QFileInfo(QFile::decodeName(in)).absolutePath();
    std::vector<QString> configLines;
    QString presenceSwitch;
    // The system variables as the "*S=" lines give them, for records without "OSV=".
    std::map<TPSObj*, QStringList> systemVariables;
    LoadOptions options;
    options.observer = [&](const ProjectLine& line) {
        if (line.section == ProjectSection::Config) configLines.push_back(line.text);
        if (line.section == ProjectSection::Init && line.text.startsWith(u"PSIMSW="))
            presenceSwitch = line.text.mid(7).trimmed();
        if (line.section == ProjectSection::Object && line.object && line.text.startsWith(u"*S="))
            systemVariables[line.object] << QString(line.text.mid(3)).replace(u';', u'&');
    };
    const LoadResult loaded = LoadProjectFile(model, settings, QFile::decodeName(in), options);
    if (loaded != LoadResult::Loaded) return 1;
    restoreSettings(model, configLines);
    for (const auto& [object, entries] : systemVariables)
        if (object->SysVars.trimmed().isEmpty()) object->SysVars = entries.join(u';') + u';';
    if (!model.AnwSimObj && !presenceSwitch.isEmpty())
        if (TPSObj* sim = model.ObjList.find(presenceSwitch)) model.AnwSimObj = sim->OwnP;
    return SaveProjectFile(model, settings, QFileInfo(QFile::decodeName(out)).absoluteFilePath(), SaveMode::Direct)
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line = commandLine();
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    const std::vector<std::string>& words = line.Words();
    if (words.size() < 2) return usage();
    const std::string& command = words[0];
    const char* in = words[1].c_str();
    if (command == "resave") return words.size() == 3 ? resave(in, words[2].c_str()) : usage();
    std::string text;
    if (!readFile(in, text)) {
        std::fprintf(stderr, "qvxtool: cannot read %s\n", in);
        return 1;
    }
    std::vector<std::string> lines = SplitFileLines(text);
    if (command == "check") return words.size() == 2 ? check(lines) : usage();
    std::string out;
    mode_t mode = 0600; // the plain lines hold the passwords
    if (command == "scramble" && words.size() == 3) {
        out = ScrambleFileText(lines);
        struct stat source{};
        if (::stat(in, &source) == 0) mode = source.st_mode & 0777;
    } else if (command == "descramble" && words.size() <= 3) {
        std::optional<unsigned char> key;
        if (!lines.empty()) key = ScrambleKeyFromHeader(lines.front());
        for (size_t i = key ? 1 : 0; i < lines.size(); ++i) {
            if (key) DescrambleLine(*key, lines[i]);
            out += lines[i];
            out += '\n';
        }
    } else {
        return usage();
    }
    if (words.size() == 3) {
        std::string error;
        if (!RewriteFile(words[2], out, mode, &error)) {
            std::fprintf(stderr, "qvxtool: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::cout << out;
    return std::cout.good() ? 0 : 1;
}
