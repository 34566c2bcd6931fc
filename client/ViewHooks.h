// The seams a view window leaves for windows built elsewhere: the time-table
// dialogs, the heating and colour-light windows, and the speech output. Each
// defaults to doing nothing.
#pragma once

#include "client/model/ClientTypes.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace lumara {

class TLumaraShowF;

struct ClientViewHooks {
    // "Zeittabelle" of the object at that list position.
    std::function<void(TLumaraShowF& window, int objListPos)> objectTimeTable;
    // "Zeiten &Anwesenheitssimulation" and "Zeiten &Makroausführung".
    std::function<void(TLumaraShowF& window)> presenceTimes;
    std::function<void(TLumaraShowF& window)> macroTimes;
    // The heating windows at a screen point; true when OK stored new values in the
    // object (value parts), which is then sent.
    std::function<bool(QWidget* owner, TPSObj& obj, int left, int top)> roomControllerWindow;
    std::function<bool(QWidget* owner, TPSObj& obj, int left, int top)> fhtControllerWindow;
    // The colour-light window of a dimmer 1260; true when OK stored state,
    // brightness and colour temperature in the object.
    std::function<bool(QWidget* owner, TPSObj& obj)> colorLightWindow;
    // A state picture that could not be loaded ("Datei %s nicht gefunden" in the
    // message window); the control shows a red area meanwhile.
    std::function<void(QWidget* owner, const QString& reference)> pictureMissing;
};

// The hooks every view window calls; filled by the dialogs' side at start.
ClientViewHooks& ViewHooks();

// Speaks the texts of "SA=" instructions; the default says nothing.
class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    virtual void speak(QWidget* owner, const QString& text) {
        (void)owner;
        (void)text;
    }
};
// The speech output in use (never null); set replaces it.
SpeechOutput& Speech();
void SetSpeechOutput(std::unique_ptr<SpeechOutput> speech);

} // namespace lumara
