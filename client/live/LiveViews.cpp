/*
 * Holds the views, the objects read from their definitions and what is kept over a lost
 * connection, and feeds changed objects to the tick. load() fetches a view's text and read()
 * stores it; apply() then puts pushed changes into those objects, and paintChanged() hands the
 * marked ones to the painter. At a loss rememberOpen() has to run before clear(), which drops the
 * names and open marks it reads; setViews() then puts the kept places into the new list.
 */
#include "client/live/LiveViews.h"

#include "client/model/ChangeList.h"
#include "client/model/ClientTimings.h"
#include "client/model/ObjectDefinitions.h"
#include "common/qt/QtNumbers.h"

#include <QStringList>

namespace lumara {

TLiveViews::TLiveViews(Fetch fetch, std::function<bool()> busy, QObject* parent)
    : QObject(parent), fetch_(std::move(fetch)) {
    // besides the changed objects, the views not started yet keep the tick going
    tick_ = new TChangeTick(
        Timings().updateIntervalMs,
        [this, busy = std::move(busy)] { return startPending() || (busy && busy()); }, this);
}

void TLiveViews::setViews(std::vector<TViewInfo> views) {
    views_ = std::move(views);
    for (TViewInfo& view : views_) {
        // Looked up by name, because a view may stand at another position in the new list.
        const auto kept = keptPlaces_.find(view.Name);
        if (kept == keptPlaces_.end()) continue;
        view.Left = kept->second.left();
        view.Top = kept->second.top();
        view.Width = kept->second.width();
        view.Height = kept->second.height();
    }
    open_.assign(views_.size(), false);
}

QString TLiveViews::definitionsArgument(int index) const {
    return valid(index) ? views_[static_cast<std::size_t>(index)].Name : QStringLiteral("ALL");
}

void TLiveViews::load(int index, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    // False here means nothing was fetched, not that the objects are absent. The nested load(-99)
    // below is not stopped by this, since read() asks for it only while allLoaded_ is false.
    if (index == -99 && allLoaded_) return finish(false);
    if (index >= static_cast<int>(views_.size())) return finish(false);
    const bool allView = index < 0 || views_[static_cast<std::size_t>(index)].Name ==
                                          QString::fromLatin1(TViewInfo::kAllObjectsName);
    int code = 1010;
    if (allView) {
        if (index >= 0 && allLoaded_) {
            views_[static_cast<std::size_t>(index)].Loaded = true;
            return finish(true);
        }
        code = 1020;
    }
    const QString argument = definitionsArgument(index);
    const bool started =
        fetch_(code, argument, [this, index, code, argument, finish](int result, const QString& text) {
            if (result != 1 && text.isEmpty()) return finish(false);
            if (!read(index, text, argument, code)) return finish(false);
            // a list row's object that is not placed in the view comes with all
            // objects: they are loaded, and the list is read again to file them
            if (pendingListRead_) {
                pendingListRead_ = false;
                // The second read cannot ask for another round: a successful load(-99) has set
                // allLoaded_, and read() leaves pendingListRead_ false from then on. done gets
                // true even if this load fails, because the view's own definitions were read.
                load(-99, [this, index, text, argument, code, finish](bool loaded) {
                    if (loaded) read(index, text, argument, code);
                    finish(true);
                });
                return;
            }
            finish(true);
        });
    if (!started) finish(false);
}

bool TLiveViews::read(int index, const QString& text, const QString& argument, int code) {
    const bool allView = code == 1020;
    const int mode = allView ? 2 : 1;
    if (index >= static_cast<int>(views_.size())) return false;
    if (allView && text.isEmpty()) return false;
    // The engine's refusals are the whole reply; a reply that echoes the request
    // text "*ALL1" of the all-objects view begins with "*A" too.
    if (text == QLatin1String("*E") || text == QLatin1String("*A")) return false;
    const ObjectDefinitionsResult result = ReadObjectDefinitions(objects_, text, argument, mode, index);
    pendingListRead_ = false;
    // One row without an object is enough: with objects 3 and 4 loaded, a row for 7 makes
    // FindObjByIdx return a negative position, and the flag stays true for the rows after it.
    if (result.ok && result.list.list && !allLoaded_ && !allView)
        for (const TObjectRec& row : result.list.list->ObjectList)
            pendingListRead_ = pendingListRead_ || FindObjByIdx(objects_, row.ObjIdx) < 0;
    if (allView) allLoaded_ = true;
    if (result.list.used && index >= 0) {
        views_[static_cast<std::size_t>(index)].ListInfoView = result.list.list;
        // Held back while objects are still to come, as the list is read again after them.
        if (result.list.error && !pendingListRead_) emit listError();
    }
    if (!result.ok) return false;
    if (index >= 0) views_[static_cast<std::size_t>(index)].Loaded = true;
    return true;
}

void TLiveViews::windowOpened(int index) {
    if (!valid(index)) return;
    open_.resize(views_.size(), false);
    open_[static_cast<std::size_t>(index)] = true;
    // With views 1 and 3 kept as "1;3", opening 1 leaves "3"; opening a view that is not kept
    // changes nothing.
    QStringList reopen = toReopen_.split(u';', Qt::SkipEmptyParts);
    if (reopen.removeAll(QString::number(index)) > 0) toReopen_ = reopen.join(u';');
}

void TLiveViews::windowClosed(int index) {
    if (index >= 0 && index < static_cast<int>(open_.size())) open_[static_cast<std::size_t>(index)] = false;
}

bool TLiveViews::windowOpen(int index) const {
    return index >= 0 && index < static_cast<int>(open_.size()) && open_[static_cast<std::size_t>(index)];
}

// False while the view list is empty, without using up the first start. clear() does not set
// firstStart_ again, so the views of a later connection do not count as one.
bool TLiveViews::takeFirstStart() {
    if (!startPending()) return false;
    firstStart_ = false;
    return true;
}

// After clear() there are no open marks to go through, so a second loss leaves the earlier places
// alone; a view for which placeOf has no place keeps its earlier one too.
void TLiveViews::rememberOpen(const std::function<std::optional<QRect>(int index)>& placeOf) {
    // Views of an earlier loss not reopened yet stay remembered: a second loss
    // before the reopen finds them closed.
    QStringList views = toReopen_.split(u';', Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < open_.size(); ++i)
        if (open_[i] && !views.contains(QString::number(i))) views << QString::number(i);
    toReopen_ = views.join(u';');
    // Their places too: they reopen where they were, not where the engine's list
    // puts a view that was never moved.
    for (std::size_t i = 0; i < views_.size() && i < open_.size(); ++i)
        if (const std::optional<QRect> place = placeOf(static_cast<int>(i)))
            keptPlaces_[views_[i].Name] = *place;
}

std::vector<int> TLiveViews::toReopen() const {
    std::vector<int> positions;
    for (const QString& position : toReopen_.split(u';', Qt::SkipEmptyParts))
        positions.push_back(ParseIntText(position).value_or(0));
    return positions;
}

void TLiveViews::clear() {
    tick_->clear();
    views_.clear();
    open_.clear();
    objects_.clear();
    allLoaded_ = false; // the objects are gone with the views
}

void TLiveViews::apply(const PushedChange& change) {
    // Handled before the lookup, as an instruction concerns no object and its index may match
    // none.
    if (change.kind == u'I') {
        emit instruction(change.payload);
        return;
    }
    const int at = FindObjByIdx(objects_, change.index);
    if (at < 0) return;
    TPSObj& obj = *objects_[static_cast<std::size_t>(at)];
    if (change.kind == u'D') {
        ApplyValueText(obj, change.payload); // shown even when the text did not fit
        markChanged(obj);
    } else if (change.kind == u'V') {
        ApplyVisibility(obj, change.payload);
        markChanged(obj);
    } else if (change.kind == u'S') {
        if (ApplyDevState(obj, change.payload)) markChanged(obj, true);
    }
}

void TLiveViews::paintChanged(const std::function<void(TPSObj&)>& paint) {
    for (const int at : tick_->takeChanged()) {
        if (at < 0 || at >= static_cast<int>(objects_.size())) continue;
        TPSObj& obj = *objects_[static_cast<std::size_t>(at)];
        paint(obj);
        // Reset only after paint, which can still read RefreshState to see whether the device
        // state changed; from here on the object can be listed again.
        obj.Refresh = false;
        obj.RefreshState = false;
    }
}

} // namespace lumara
