// The view windows' hooks filled with the client's dialogs: time tables,
// heating windows, colour light, the message window and speech.
#include "client/model/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "client/dialogs/ClientSpeech.h"
#include "client/dialogs/ColorLightF.h"
#include "client/dialogs/HeatingWindows.h"
#include "client/dialogs/ShowMesF.h"
#include "client/dialogs/TimeTableExchange.h"
#include "client/model/TimeTableTexts.h"
#include "client/model/ValueTexts.h"
#include "controls/ClientColorDialogs.h"

#include <QPointer>

namespace lumara {

// One window's engine calls for its dialogs: a lane of the session's, gone (and
// its call given up) with the window; and its time tables' throttle.
class ViewDialogParts : public QObject {
public:
    ViewDialogParts(TLumaraShowF& window, TEngineSession& session)
        : QObject(&window),
          lane(session.sideLane(
              this,
              [w = &window](bool busy) {
                  if (busy) w->setCursor(Qt::BusyCursor);
                  else w->unsetCursor();
              },
              std::chrono::milliseconds(Timings().callDeadlineMs))) {
        // a window that closes gives up its call
        QObject::connect(&window, &TLumaraShowF::closed, this, [cancel = lane.cancel] { cancel(); });
    }
    TEngineSession::SideLane lane;
    TimeTableThrottle throttle;
};

namespace {

double PartDouble(const TPSObj& obj, std::size_t part) {
    return part < obj.ValDataList.size() ? obj.ValDataList[part].Value.asDouble : 0.0;
}
int PartInt(const TPSObj& obj, std::size_t part) {
    return part < obj.ValDataList.size() ? obj.ValDataList[part].Value.asInt : 0;
}

void StoreDouble(TPSObj& obj, int part, double value) {
    if (part >= static_cast<int>(obj.ValDataList.size())) return;
    TValData v = obj.ValDataList[static_cast<std::size_t>(part)];
    v.Value.asDouble = value;
    SetObjValueIdx(obj, v, part);
}
void StoreInt(TPSObj& obj, int part, int value) {
    if (part >= static_cast<int>(obj.ValDataList.size())) return;
    TValData v = obj.ValDataList[static_cast<std::size_t>(part)];
    v.Value.asInt = value;
    SetObjValueIdx(obj, v, part);
}

using ObjectEdit = ClientViewHooks::ObjectEdit;

ThermostatValues ThermostatValuesOf(const TPSObj& obj) {
    ThermostatValues values;
    values.Sollwert = PartDouble(obj, 0);
    values.CurTemp = PartDouble(obj, 1);
    values.Modus = PartInt(obj, 3);
    values.Koffer = PartInt(obj, 4);
    return values;
}

class DialogSpeech : public SpeechOutput {
public:
    explicit DialogSpeech(TLumaraMainF& main) : main_(&main) {}
    void speak(QWidget*, const QString& text) override {
        if (main_)
            if (TClientSpeech* speech = main_->speech()) speech->Speak(text);
    }

private:
    QPointer<TLumaraMainF> main_;
};

} // namespace

void TLumaraMainF::attachViewDialogs(TLumaraShowF& window) {
    window.setDialogParts(new ViewDialogParts(window, *session_));
}

void TLumaraMainF::installViewDialogs() {
    // The window's dialogs call the engine on the window's lane, and run under its
    // guard: a window whose views close while one is open stays until it has
    // returned, and what its OK confirmed is said as not sent.
    auto commandFor = [](ViewDialogParts& parts) -> EngineCommand { return parts.lane.command; };
    auto guardOf = [](TLumaraShowF& window) -> DialogGuard {
        QPointer<TLumaraShowF> w(&window);
        return [w](const std::function<bool()>& run) {
            if (!w) return false;
            bool confirmed = false;
            const bool standing = w->runModal([&] { return confirmed = run(); });
            return standing && confirmed;
        };
    };
    ClientViewHooks& hooks = ViewHooks();
    hooks.objectTimeTable = [commandFor, guardOf](TLumaraShowF& window, int objListPos) {
        const PSObjList* objects = window.objectList();
        if (!objects || objListPos < 0 || objListPos >= static_cast<int>(objects->size())) return;
        const TPSObj& obj = *(*objects)[static_cast<std::size_t>(objListPos)];
        ViewDialogParts* parts = window.dialogParts();
        if (!parts || !TimeTableMenuOffered(obj)) return;
        OpenTimeTableFor(&window, commandFor(*parts), obj, objListPos, parts->throttle, {}, guardOf(window));
    };
    // Both tables name objects the view may not hold: all objects are loaded first.
    hooks.presenceTimes = [this, commandFor, guardOf](TLumaraShowF& window) {
        QPointer<TLumaraShowF> w(&window);
        live_->load(-99, [this, w, commandFor, guardOf](bool) {
            if (w && w->dialogParts())
                OpenPresenceTimes(w, commandFor(*w->dialogParts()), live_->objects(), {}, guardOf(*w));
        });
    };
    hooks.macroTimes = [this, commandFor, guardOf](TLumaraShowF& window) {
        QPointer<TLumaraShowF> w(&window);
        live_->load(-99, [this, w, commandFor, guardOf](bool) {
            if (w && w->dialogParts())
                OpenMacroTimes(w, commandFor(*w->dialogParts()), live_->objects(), {}, guardOf(*w));
        });
    };
    // The heating windows follow the object's pushed values through the view
    // window (the object is compared, never read, once the window shows).
    hooks.roomControllerWindow = [](QWidget* owner, const TPSObj& obj, int left, int top) -> ObjectEdit {
        double sollwert = PartDouble(obj, 0);
        const TPSObj* shown = &obj;
        auto* view = qobject_cast<TLumaraShowF*>(owner);
        const auto follow = [view, shown](TRoomContrWinF& window) {
            if (!view) return;
            QObject::connect(view, &TLumaraShowF::objectShown, &window, [&window, shown](const TPSObj& changed) {
                if (&changed == shown) window.follow(PartDouble(changed, 0));
            });
        };
        if (!OpenRoomControllerWindow(owner, QPoint(left, top), obj.ObjDescr, sollwert, InputRange(obj), follow))
            return {};
        return [sollwert](TPSObj& edited) { StoreDouble(edited, 0, sollwert); };
    };
    hooks.fhtControllerWindow = [](QWidget* owner, const TPSObj& obj, int left, int top) -> ObjectEdit {
        ThermostatValues values = ThermostatValuesOf(obj);
        const TPSObj* shown = &obj;
        auto* view = qobject_cast<TLumaraShowF*>(owner);
        const auto follow = [view, shown](TFHTContrWinF& window) {
            if (!view) return;
            QObject::connect(view, &TLumaraShowF::objectShown, &window, [&window, shown](const TPSObj& changed) {
                if (&changed == shown) window.follow(ThermostatValuesOf(changed));
            });
        };
        ThermostatChange change;
        if (!OpenThermostatWindow(owner, QPoint(left, top), obj.ObjDescr, values, InputRange(obj), follow, &change))
            return {};
        // only the parts the user changed: the others keep what the engine gave
        return [values, change](TPSObj& edited) {
            if (change.setPoint) StoreDouble(edited, 0, values.Sollwert);
            if (change.mode) {
                StoreInt(edited, 3, values.Modus);
                StoreInt(edited, 4, values.Koffer);
            }
        };
    };
    InstallClientColorDialogs(this);
    // The dimmer 1260: state, brightness and colour temperature in parts 0 to 2.
    hooks.colorLightWindow = [](QWidget*, const TPSObj& obj) -> ObjectEdit {
        if (!ColorLightDialogHook) return {};
        ColorLightValues values;
        values.state = PartInt(obj, 0);
        values.bright = PartInt(obj, 1);
        values.colorTemp = PartInt(obj, 2);
        values.devCode = obj.DevCode;
        values.valCode = obj.ValCode;
        const ColorLightValues opened = values;
        if (!ColorLightDialogHook(values)) return {};
        if (values.state == opened.state && values.bright == opened.bright && values.colorTemp == opened.colorTemp)
            return {};
        return [values, opened](TPSObj& edited) {
            if (values.state != opened.state) StoreInt(edited, 0, values.state);
            if (values.bright != opened.bright) StoreInt(edited, 1, values.bright);
            if (values.colorTemp != opened.colorTemp) StoreInt(edited, 2, values.colorTemp);
        };
    };
    // A state picture that could not be loaded: mode 1, closing after 100 ticks.
    hooks.pictureMissing = [this](QWidget*, const QString& reference) {
        messageWindow()->ShowPgmMessage(QStringLiteral("Datei %1 nicht gefunden").arg(reference), 1, 100);
    };
    SetSpeechOutput(std::make_unique<DialogSpeech>(*this));
}

TShowMesF* TLumaraMainF::messageWindow() {
    if (!showMesF_) showMesF_ = new TShowMesF(this);
    return showMesF_;
}

} // namespace lumara
