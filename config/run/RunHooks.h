// What the run commands need from the windows above them: the cancellable wait, the
// message windows, the object editor, the engine commands of the communication library
// and the hardware window's engine state. The main window fills them; every hook may be
// left empty (then the step is skipped, or the built-in default below applies).
#pragma once

#include <QString>

#include <functional>

namespace quintor {

struct RunHooks {
    // The cancel window: shown with a text while the compiler runs, polled, hidden.
    std::function<void(const QString& text)> waitShow;
    std::function<bool()> waitCancelled;
    std::function<void()> waitHide;

    // The timed message window (ShowPgmMessage) and the message list window.
    std::function<void(const QString& text, int mode, int tics, bool toSysList)> showPgmMessage;
    std::function<void()> showMessageList;

    // Opens the object editor at a faulty macro line (row -1: no line) with the message.
    std::function<void(const QString& object, int line, const QString& message)> goToObj;

    // The communication library's ComDravix (kept by the hardware window): a result
    // above 0 with the reply text in buffer is an answer.
    std::function<int(char* buffer, int code, int size, const QString& address, int port)> comDravix;
    // The hardware window's engine state; empty: the controller keeps it itself.
    std::function<void(const QString& version, bool active)> setPcEngineActive;
    std::function<bool()> pcEngineActive;

    // The radio service of this PC (empty: there is none, the step is skipped).
    std::function<bool(const QString& name)> serviceRunning;
    std::function<bool(const QString& name)> serviceStart;
    // The FHZ interface programs, started by the hardware window; true when running.
    std::function<bool()> startFHZ2000;
    std::function<bool()> startFHZ1xxx;
};

} // namespace quintor
