// The main window's loading of a view's object definitions (1010, all objects
// 1020): fetched on the view lane's worker, read on the window's thread.

#include "client/ClientMessages.h"
#include "client/model/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "client/model/ObjectDefinitions.h"

namespace lumara {

namespace {

const QString kListError = QStringLiteral(
    "Unerwarteter Fehler in der Liste dieser Ansicht, bitte kontrollieren Sie die Definition der Liste in "
    "dieser Ansicht");

} // namespace

void TLumaraMainF::LoadView(int viewBoxIndex, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    if (viewBoxIndex == -99 && allLoaded_) return finish(false);
    if (viewBoxIndex >= static_cast<int>(viewInfoList_.size())) return finish(false);
    const bool allView = viewBoxIndex < 0 || viewInfoList_[static_cast<std::size_t>(viewBoxIndex)].Name ==
                                                 QString::fromLatin1(TViewInfo::kAllObjectsName);
    int code = 1010;
    if (allView) {
        if (viewBoxIndex >= 0 && allLoaded_) {
            viewInfoList_[static_cast<std::size_t>(viewBoxIndex)].Loaded = true;
            return finish(true);
        }
        code = 1020;
    }
    const QString argument = objectDefinitionsArgument(viewBoxIndex);
    const bool started = session_->fetchDefinitions(
        code, argument, std::chrono::milliseconds(Timings().callDeadlineMs),
        [this, viewBoxIndex, code, argument, finish](const SessionAnswer& answer) {
            if (answer.result != 1 && answer.text.isEmpty()) return finish(false);
            if (!readDefinitions(viewBoxIndex, answer.text, argument, code)) return finish(false);
            // a list row's object that is not placed in the view comes with all
            // objects: they are loaded, and the list is read again to file them
            if (pendingListRead_) {
                pendingListRead_ = false;
                const QString text = answer.text;
                LoadView(-99, [this, viewBoxIndex, text, argument, code, finish](bool loaded) {
                    if (loaded) readDefinitions(viewBoxIndex, text, argument, code);
                    finish(true);
                });
                return;
            }
            finish(true);
        });
    if (!started) finish(false);
}

bool TLumaraMainF::readDefinitions(int viewBoxIndex, const QString& text, const QString& argument, int code) {
    const bool allView = code == 1020;
    const int mode = allView ? 2 : 1;
    if (viewBoxIndex >= static_cast<int>(viewInfoList_.size())) return false;
    if (allView && text.isEmpty()) return false;
    // The engine's refusals are the whole reply; a reply that echoes the request
    // text "*ALL1" of the all-objects view begins with "*A" too.
    if (text == QLatin1String("*E") || text == QLatin1String("*A")) return false;
    const ObjectDefinitionsResult read = ReadObjectDefinitions(psObjList_, text, argument, mode, viewBoxIndex);
    pendingListRead_ = false;
    if (read.ok && read.list.list && !allLoaded_ && !allView)
        for (const TObjectRec& row : read.list.list->ObjectList)
            pendingListRead_ = pendingListRead_ || FindObjByIdx(psObjList_, row.ObjIdx) < 0;
    if (allView) allLoaded_ = true;
    if (read.list.used && viewBoxIndex >= 0) {
        viewInfoList_[static_cast<std::size_t>(viewBoxIndex)].ListInfoView = read.list.list;
        if (read.list.error && !pendingListRead_) ShowErrorMessage(this, kListError);
    }
    if (!read.ok) return false;
    if (viewBoxIndex >= 0) viewInfoList_[static_cast<std::size_t>(viewBoxIndex)].Loaded = true;
    return true;
}

} // namespace lumara
