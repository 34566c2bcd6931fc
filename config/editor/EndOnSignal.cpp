#include "config/editor/EndOnSignal.h"

#include "config/editor/MainF.h"
#include "config/editor/ProgramBlock.h"
#include "common/qt/EndSignals.h"
#include "common/qt/PeerCall.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/run/RunController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace quintor {

namespace {

// The program's messages while it ends: to the standard error, never a window.
class ErrorStreamPrompts final : public UserPrompts {
public:
    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons buttons) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageAnswer::Ok
                                                                                   : MessageAnswer::Cancel;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        text.clear();
        return false;
    }
};

constexpr std::chrono::milliseconds kEndAtTheLatest{30000};

} // namespace

bool KeepUnsavedProject(ProjectModel& model, const ProgramSettings& settings) {
    if (!model.ProjectChanged) return false;
    QString name = model.ProjectFileName.trimmed();
    if (name.isEmpty()) name = QStringLiteral("NEU.SPG");
    ErrorStreamPrompts quiet;
    UserPrompts* before = &model.prompts();
    model.setPrompts(&quiet);
    const bool written = SaveProjectFile(model, settings, name, SaveMode::AutoBackup);
    model.setPrompts(before);
    // Kept, not saved: the project file itself still lacks the changes.
    model.ProjectChanged = true;
    return written;
}

void EndOnSignals(QuintordeskProgram& program, ProgramSettings& settings, TRunController& run, QObject* parent) {
    auto* endSignals = new TEndSignals(parent);
    auto ending = std::make_shared<bool>(false);
    QObject::connect(endSignals, &TEndSignals::endRequested, parent, [&program, &settings, &run, ending](int) {
        if (*ending) {
            QCoreApplication::exit(1);
            return;
        }
        *ending = true;
        KeepUnsavedProject(program.model, settings);
        // Each stop below is bounded (request, SIGTERM, SIGKILL); should the
        // program still run well past them, it ends anyway, as the signal asked.
        QTimer::singleShot(kEndAtTheLatest, QCoreApplication::instance(), [] {
            std::fprintf(stderr, "Quintordesk: still ending %d s after the signal; ends now\n",
                         int(kEndAtTheLatest.count() / 1000));
            QCoreApplication::exit(0);
        });
        QPointer<TMainF> main = program.MainF.get();
        run.EndPrograms([main] {
            // Calls given up on a silent peer still run in the communication library,
            // which goes with the windows: they get a little time to return.
            auto* drain = new QTimer(main);
            auto left = std::make_shared<int>(60);
            QObject::connect(drain, &QTimer::timeout, drain, [drain, main, left] {
                if (TPeerCall::givenUpPending() > 0 && --*left > 0) return;
                drain->deleteLater();
                if (main) main->closeWithoutQuestion();
            });
            drain->start(50);
        });
    });
}

} // namespace quintor
