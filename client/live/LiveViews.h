// The live views' bookkeeping below the view windows: the engine's view list
// and the objects read from its definitions, which views have a window open,
// the views (and their places) kept over a lost connection, the pushed changes
// stored in their objects and the tick (TChangeTick) that paints the changed
// ones. The window makes and shows the view windows; this part says which and
// where. QtCore only: the definitions are fetched through the function given.
#pragma once

#include "client/live/ChangeTick.h"
#include "client/model/ClientTypes.h"
#include "client/model/ValueTexts.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumara {

struct PushedChange;

class TLiveViews : public QObject {
    Q_OBJECT
public:
    // Fetches the object definitions of a view (1010) or of all objects (1020);
    // done gets the engine's result and text. False when it could not start.
    using Fetch = std::function<bool(int code, const QString& argument,
                                     std::function<void(int result, const QString& text)> done)>;
    // busy: whether anything beside the changes keeps the tick going (see TChangeTick).
    TLiveViews(Fetch fetch, std::function<bool()> busy, QObject* parent = nullptr);

    std::vector<TViewInfo>& views() { return views_; }
    const std::vector<TViewInfo>& views() const { return views_; }
    PSObjList& objects() { return objects_; }
    const PSObjList& objects() const { return objects_; }
    TChangeTick& tick() { return *tick_; }
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(views_.size()); }

    // A new view list: the places kept over a loss replace the listed ones; no
    // view has a window open.
    void setViews(std::vector<TViewInfo> views);
    // Fetches and reads the definitions of the view at that list position (-99:
    // all objects); done follows with false when nothing could be fetched or read.
    void load(int index, std::function<void(bool)> done = {});
    // The argument of the definitions' request: the view's name, else "ALL".
    QString definitionsArgument(int index) const;
    // The view's window opened (it leaves the views to reopen) or closed.
    void windowOpened(int index);
    void windowClosed(int index);
    bool windowOpen(int index) const;
    // True once, when the views are there for the first time (the start's views open).
    bool takeFirstStart();
    bool startPending() const { return firstStart_ && !views_.empty(); }

    // The views with a window open are kept to reopen (with placeOf's place,
    // kept by name), also over a second loss before they reopened.
    void rememberOpen(const std::function<std::optional<QRect>(int index)>& placeOf);
    // The list positions to reopen, in the order kept.
    std::vector<int> toReopen() const;
    // The user disconnected: the kept places are forgotten.
    void forgetPlaces() { keptPlaces_.clear(); }
    // The views, their objects and the changes go (the windows closed).
    void clear();

    // A pushed change stored in its object, which is marked for the next tick;
    // an instruction comes out as the signal instruction.
    void apply(const PushedChange& change);
    // Puts the object (its state mark too) on the list the next tick paints,
    // once however often it changed; pushes and the user's values alike.
    void markChanged(TPSObj& obj, bool stateMark = false) { tick_->markChanged(obj, stateMark); }
    // The objects marked since the last take, each once; their marks are reset
    // after paint ran for each.
    void paintChanged(const std::function<void(TPSObj&)>& paint);

signals:
    // An instruction the engine pushed ("PL=", "SW=", "SA=" ...).
    void instruction(const QString& payload);
    // A view's list definition could not be read.
    void listError();

private:
    bool read(int index, const QString& text, const QString& argument, int code);

    Fetch fetch_;
    TChangeTick* tick_;
    std::vector<TViewInfo> views_;
    PSObjList objects_;
    std::vector<bool> open_;
    QString toReopen_;                    // list positions, ';' between
    std::map<QString, QRect> keptPlaces_; // of the views open at a loss, by name, until a disconnect
    bool allLoaded_ = false;
    bool pendingListRead_ = false; // the view read names objects not yet loaded
    bool firstStart_ = true;
};

} // namespace lumara
