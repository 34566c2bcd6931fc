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
    // The heating windows at a screen point and the colour-light window of a dimmer
    // 1260 (state, brightness and colour temperature), shown for the object's
    // values as they are at the start (the object is not read once the window
    // shows: the views may close under it). On OK with a change they give the
    // edit that writes the value parts the user changed into the object, applied
    // by the view window while it stands (the object is then sent); empty after
    // cancel or an OK that changed nothing.
    using ObjectEdit = std::function<void(TPSObj& obj)>;
    std::function<ObjectEdit(QWidget* owner, const TPSObj& obj, int left, int top)> roomControllerWindow;
    std::function<ObjectEdit(QWidget* owner, const TPSObj& obj, int left, int top)> fhtControllerWindow;
    std::function<ObjectEdit(QWidget* owner, const TPSObj& obj)> colorLightWindow;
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
