// The golden project as a model, the prompts that record and answer, and
// pictures of the dialogs under the build folder.
#pragma once

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/WritePicture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>

#include <ostream>

namespace quintor {

// Writes the widget as build/shots/dialogs/<name>.png.
inline void Shot(QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    WritePicture(w, QStringLiteral("shots/dialogs"), name);
}

inline QByteArray GoldenProjectText() {
    QFile f(QStringLiteral(HA_SOURCE_DIR "/compiler/project/tests/data/Haus.txt"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A model with the day list and type tables, holding the golden project.
inline void LoadGolden(ProjectModel& m, ProgramSettings& s, const QString& fileName) {
    m.InitProductIdentity();
    m.InitGlobalDefs();
    m.InitDayList();
    LoadProjectData(m, s, GoldenProjectText(), fileName);
}

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The plain lines of a line-scrambled file.
inline std::string Descrambled(const std::string& bytes) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    if (lines.empty()) return {};
    const auto key = ScrambleKeyFromHeader(lines.front());
    if (!key) return bytes;
    std::string out;
    for (size_t i = 1; i < lines.size(); ++i) {
        DescrambleLine(*key, lines[i]);
        out += lines[i] + '\n';
    }
    return out;
}

} // namespace quintor
