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
    // The window's dialogs call the engine on the window's lane.
    auto commandFor = [](ViewDialogParts& parts) -> EngineCommand { return parts.lane.command; };
    ClientViewHooks& hooks = ViewHooks();
    hooks.objectTimeTable = [commandFor](TLumaraShowF& window, int objListPos) {
        const PSObjList* objects = window.objectList();
        if (!objects || objListPos < 0 || objListPos >= static_cast<int>(objects->size())) return;
        TPSObj& obj = *(*objects)[static_cast<std::size_t>(objListPos)];
        ViewDialogParts* parts = window.dialogParts();
        if (!parts || !TimeTableMenuOffered(obj)) return;
        OpenTimeTableFor(&window, commandFor(*parts), obj, objListPos, parts->throttle);
    };
    // Both tables name objects the view may not hold: all objects are loaded first.
    hooks.presenceTimes = [this, commandFor](TLumaraShowF& window) {
        QPointer<TLumaraShowF> w(&window);
        live_->load(-99, [this, w, commandFor](bool) {
            if (w && w->dialogParts()) OpenPresenceTimes(w, commandFor(*w->dialogParts()), live_->objects());
        });
    };
    hooks.macroTimes = [this, commandFor](TLumaraShowF& window) {
        QPointer<TLumaraShowF> w(&window);
        live_->load(-99, [this, w, commandFor](bool) {
            if (w && w->dialogParts()) OpenMacroTimes(w, commandFor(*w->dialogParts()), live_->objects());
        });
    };
    hooks.roomControllerWindow = [](QWidget* owner, TPSObj& obj, int left, int top) {
        double sollwert = PartDouble(obj, 0);
        if (!OpenRoomControllerWindow(owner, QPoint(left, top), obj.ObjDescr, sollwert, InputRange(obj))) return false;
        StoreDouble(obj, 0, sollwert);
        return true;
    };
    hooks.fhtControllerWindow = [](QWidget* owner, TPSObj& obj, int left, int top) {
        ThermostatValues values;
        values.Sollwert = PartDouble(obj, 0);
        values.CurTemp = PartDouble(obj, 1);
        values.Modus = PartInt(obj, 3);
        values.Koffer = PartInt(obj, 4);
        if (!OpenThermostatWindow(owner, QPoint(left, top), obj.ObjDescr, values, InputRange(obj))) return false;
        StoreDouble(obj, 0, values.Sollwert);
        StoreDouble(obj, 1, values.CurTemp);
        StoreInt(obj, 3, values.Modus);
        StoreInt(obj, 4, values.Koffer);
        return true;
    };
    InstallClientColorDialogs(this);
    // The dimmer 1260: state, brightness and colour temperature in parts 0 to 2.
    hooks.colorLightWindow = [](QWidget*, TPSObj& obj) {
        if (!ColorLightDialogHook) return false;
        ColorLightValues values;
        values.state = PartInt(obj, 0);
        values.bright = PartInt(obj, 1);
        values.colorTemp = PartInt(obj, 2);
        values.devCode = obj.DevCode;
        values.valCode = obj.ValCode;
        if (!ColorLightDialogHook(values)) return false;
        StoreInt(obj, 0, values.state);
        StoreInt(obj, 1, values.bright);
        StoreInt(obj, 2, values.colorTemp);
        return true;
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
