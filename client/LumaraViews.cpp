// The main window's part of the live views: opening a view's window (its
// definitions loaded first) and the instructions the engine pushes.

#include "client/ClientMessages.h"
#include "client/model/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "client/model/ChangeList.h"
#include "client/model/ObjectDefinitions.h"

#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace lumara {

// Null for an index outside the list as well as for a window not yet made or already deleted,
// since the entries are QPointers.
TLumaraShowF* TLumaraMainF::viewWindow(int index) const {
    if (index < 0 || index >= static_cast<int>(viewWindows_.size())) return nullptr;
    return viewWindows_[static_cast<std::size_t>(index)].data();
}

// Opening may take several passes. If the window is missing and the definitions are not loaded,
// the call starts the load and returns, and the load's callback calls it again; the window is made
// on that later pass.
void TLumaraMainF::openView(int index) {
    std::vector<TViewInfo>& views = live_->views();
    if (!live_->valid(index)) return;
    // Gives each view a slot, which createViewWindow relies on when it stores the window by index.
    viewWindows_.resize(views.size());
    if (!viewWindow(index) && !views[static_cast<std::size_t>(index)].Loaded) {
        // the definitions come first (on a worker); a load of another view that
        // runs goes first
        if (session_->running(TEngineSession::Lane::View)) {
            // Tries again every 50 ms while the lane is busy, so several views opened at once load
            // one after another.
            QTimer::singleShot(50, this, [this, index] { openView(index); });
            return;
        }
        const QString name = views[static_cast<std::size_t>(index)].Name;
        live_->load(index, [this, index, name](bool) {
            std::vector<TViewInfo>& now = live_->views();
            // The list may have changed during the load, so it is fetched anew and the name
            // compared; the index alone could now point to another view.
            if (live_->valid(index) && now[static_cast<std::size_t>(index)].Name == name) {
                // Set whatever the load's result was, and before openView, which would otherwise
                // start the same load again.
                now[static_cast<std::size_t>(index)].Loaded = true;
                openView(index);
            }
        });
        return;
    }
    if (!viewWindow(index)) createViewWindow(index);
    if (TLumaraShowF* window = viewWindow(index)) {
        if (settings_.Config.OnlyOneWin)
            for (std::size_t i = 0; i < viewWindows_.size(); ++i)
                if (viewWindows_[i] && static_cast<int>(i) != index) viewWindows_[i]->hide();
        live_->windowOpened(index);
        // A window already on screen keeps its present mode and is merely raised.
        if (settings_.Config.OpenFullScreen && !window->isVisible()) {
            window->SetFullMode(true);
        }
        window->show();
        window->raise();
        window->activateWindow();
    }
    // The tick paints changed objects; it is started once and only while signed on.
    if (flows_->signedOn() && !live_->tick().active()) live_->tick().start();
    emit viewOpenRequested(index);
}

void TLumaraMainF::createViewWindow(int index) {
    const TViewInfo& view = live_->views()[static_cast<std::size_t>(index)];
    ViewContext context;
    // The window keeps these pointers and reads through them later, so the object list and the
    // settings must outlive it.
    context.objects = &live_->objects();
    context.config = &settings_.Config;
    context.bitmapDirFromConfig = settings_.BitmapDirFromConfig;
    context.execPgmVisuInstruction = [this](const QString& name) { execPgmVisuInstruction(name); };
    context.valueStored = [this](TPSObj& obj) { postValue(obj); };
    context.raiseMainWindow = [this] {
        show();
        raise();
        activateWindow();
    };
    auto* window = new TLumaraShowF(context, this);
    attachViewDialogs(*window);
    const bool all = view.Name == QString::fromLatin1(TViewInfo::kAllObjectsName);
    // The all-objects view is recognised by its reserved name but gets a caption of its own. It
    // takes input regardless of view.InputOK, and so does each view when there are no users.
    window->InitView(index, all ? 1 : 0, view, all ? QStringLiteral("Alle Objekte") : view.Name,
                     all || view.InputOK || !flows_->hasUsers());
    window->setGeometry(view.Left, view.Top, std::max(view.Width, 50), std::max(view.Height, 50));
    connect(window, &TLumaraShowF::closed, this, [this](int closedIndex) {
        live_->windowClosed(closedIndex);
    });
    viewWindows_[static_cast<std::size_t>(index)] = window;
}

void TLumaraMainF::startViews() {
    if (!live_->takeFirstStart()) return;
    // openView returns while definitions still load, so StartView is carried out below without
    // waiting for these windows.
    if (settings_.Config.ShowAll)
        for (int i = 0; i < static_cast<int>(live_->views().size()); ++i)
            openView(i);
    if (!settings_.Config.StartView.isEmpty()) execPgmVisuInstruction(settings_.Config.StartView);
}

// True means an instruction was recognised, not that it succeeded: a missing sound file or
// disabled speech still gives true. A key other than "PL=" and "SW=" goes to speech.
bool TLumaraMainF::execInstruction(const QString& payload) {
    const Instruction instruction = FindInstruction(payload);
    if (instruction.key.isEmpty()) return false;
    if (instruction.key == u"PL=") playWaveFile(instruction.value);
    else if (instruction.key == u"SW=") startProgram(instruction.value);
    else if (!settings_.Config.DisableSpeech) Speech().speak(this, instruction.value);
    return true;
}

void TLumaraMainF::playWaveFile(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || info.suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) != 0) return;
    // Playing goes on after this function returns, so the effect lives on the heap and deletes
    // itself when it stops.
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    effect->play();
}

void TLumaraMainF::startProgram(const QString& text) {
    const ProgramStart start = ParseStartProgram(text);
    if (start.program.isEmpty()) return;
    // a program is started directly with its words as arguments; anything else
    // (a document, an address) is opened as one argument, never through a shell
    QString program = start.program;
    // A bare name is searched in PATH; program is empty if nothing is found, which leads to the
    // last line.
    if (!QFileInfo(program).isAbsolute()) program = QStandardPaths::findExecutable(program);
    // A directory can count as executable too, so isFile sends it on to be opened instead.
    if (!program.isEmpty() && QFileInfo(program).isExecutable() && QFileInfo(program).isFile()) {
        QProcess::startDetached(program, start.arguments, start.folder);
        return;
    }
    // Passes start.program, because program may have been emptied by the search.
    QProcess::startDetached(QStringLiteral("xdg-open"), {start.program}, start.folder);
}

} // namespace lumara
