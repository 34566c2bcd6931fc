// Prompts that record and answer, the golden project as a model, and pictures
// of the dialogs under the build folder.
#pragma once

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/model/UserPrompts.h"
#include "testsupport/qt/WritePicture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <ostream>

namespace quintor {

class RecordingPrompts final : public UserPrompts {
public:
    QStringList messages;
    std::deque<QString> answers; // entries for the next prompts; none left = cancel

    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons) override {
        messages.append(text);
        return MessageAnswer::Ok;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        if (answers.empty()) {
            text.clear();
            return false;
        }
        text = answers.front();
        answers.pop_front();
        return true;
    }
};

class AnswerFiles final : public FileDialogService {
public:
    QString answer;
    QString openFileName(const QString&, const QString&, const QList<FileFilter>&) override { return answer; }
    QString saveFileName(const QString&, const QString&, const QList<FileFilter>&, const QString&) override {
        return answer;
    }
};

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
