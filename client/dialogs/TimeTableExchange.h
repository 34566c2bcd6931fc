// The view windows' time-table menu items: fetch a table from the engine, edit it
// in its dialog and send it back after OK.
#pragma once

#include "client/model/ValueTexts.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

// One engine command through the communication library (ComDravix): the request
// text in, the reply text out; the library's result.
using EngineCommand = std::function<int(int code, QString& text, int size)>;

// The exchange buffer's size.
inline constexpr int kTimeTableBufferSize = 32000;

// Per view window: the object whose table was written last and when. A second
// edit of the same object waits until waitMs have passed since then.
struct TimeTableThrottle {
    int LastIdx = -1;
    QDateTime LastTimeRequest;
    int waitMs = 6000;
};

// "Zeittabelle" (1110/1111): the object's table in "Schaltzeiten für Objekt". A
// reply that is no table (" " for an index the engine lacks, a failed call) opens
// nothing. True when an edited table was sent. listPosition: the object's place in
// the window's list (the throttle's key).
bool OpenTimeTableFor(QWidget* parent, const EngineCommand& command, TPSObj& obj, int listPosition,
                      TimeTableThrottle& throttle);
// "Zeiten &Anwesenheitssimulation" (1120/1121) and "Zeiten &Makroausführung"
// (1130/1131). objects: the client's complete object list (the caller loads all
// objects first). True when an edited, non-empty table was sent.
bool OpenPresenceTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects);
bool OpenMacroTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects);
