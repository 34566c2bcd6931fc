// The view windows' time-table menu items: fetch a table from the engine, edit it
// in its dialog and send it back after OK when the user changed it.
#pragma once

#include "client/model/ValueTexts.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace lumara {

// The answer to one engine command: the library's result (above 0 done, -2 the
// engine refused, other results below 1 no answer) and the reply text, on the
// window's thread (never, when the call was given up).
using EngineReply = std::function<void(int result, const QString& text)>;
// Starts one engine command through the communication library (ComDravix) on a
// worker; false when it could not start (reply is then not called).
using EngineCommand = std::function<bool(int code, const QString& text, int size, EngineReply reply)>;
// Called once when the exchange has ended: true when an edited table was sent and
// the engine took it.
using TimeTableDone = std::function<void(bool sent)>;
// Runs a dialog of the exchange: run shows it modally and returns whether the user
// confirmed it. The guard returns false when the dialog's window was given up
// meanwhile (its views closed with the connection): nothing is sent then, and the
// guard has said so. Empty: the dialog just runs.
using DialogGuard = std::function<bool(const std::function<bool()>& run)>;

// The exchange buffer's size.
inline constexpr int kTimeTableBufferSize = 32000;

// Per view window: the object whose table was written last and when. A second
// edit of the same object waits (a timer) until waitMs have passed since then.
struct TimeTableThrottle {
    int LastIdx = -1;
    QDateTime LastTimeRequest;
    int waitMs = 6000;
};

// "Zeittabelle" (1110/1111): the object's table in "Schaltzeiten für Objekt". A
// reply that is no table (" " for an index the engine lacks, a failed call) opens
// nothing. done(true) when an edited table was sent. listPosition: the object's
// place in the window's list (the throttle's key). The dialog works on a copy of
// the object taken when the table came, and opens after the reply has returned
// (never inside the engine call's answer). Nothing follows once parent is gone.
void OpenTimeTableFor(QWidget* parent, const EngineCommand& command, const TPSObj& obj, int listPosition,
                      TimeTableThrottle& throttle, TimeTableDone done = {}, DialogGuard guard = {});
// "Zeiten &Anwesenheitssimulation" (1120/1121) and "Zeiten &Makroausführung"
// (1130/1131). objects: the client's complete object list (the caller loads all
// objects first), copied when the table came. done(true) when an edited,
// non-empty table was sent.
void OpenPresenceTimes(QWidget* parent, const EngineCommand& command, const PSObjList& objects,
                       TimeTableDone done = {}, DialogGuard guard = {});
void OpenMacroTimes(QWidget* parent, const EngineCommand& command, const PSObjList& objects,
                    TimeTableDone done = {}, DialogGuard guard = {});

} // namespace lumara
