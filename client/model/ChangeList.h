// The engine's pushed changes (the change list the library collects) applied to
// the client's objects, and the value texts the client sends back.
#pragma once

#include "client/model/ValueTexts.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumara {

// One pushed change: the object's engine index, the kind letter ('D', 'V', 'S',
// 'I' or any other) and the payload.
struct PushedChange {
    int index = 0;
    QChar kind;
    QString payload;
};
// A change as the library hands it over: the index and the item's text after '='
// (kind letter and payload, the payload cut at 2048); none for an empty text.
std::optional<PushedChange> ReadPushedChange(int index, const QString& text);

// A pushed value by the object's device code; false when the text did not fit
// (the parts read so far stay).
bool ApplyValueText(TPSObj& obj, const QString& text, const FormatSettings& format = ProgFormatSettings());
// "VI=1" shows the object, any other value hides it (the engine's meaning).
void ApplyVisibility(TPSObj& obj, const QString& payload);
// "DS=<number>": the device's state; false when the payload holds none.
bool ApplyDevState(TPSObj& obj, const QString& payload);

// The text an input of the user is sent with, by device code; numbers with '.'.
QString SendValueText(const TPSObj& obj);

// A "SW=" instruction: program, parameters split into words the way a command line
// is (no shell expansion) and working folder (empty when shorter than 2).
struct ProgramStart {
    QString program;
    QStringList arguments;
    QString folder;
};
ProgramStart ParseStartProgram(const QString& text);

// The instruction of an "I" item: the first of "PL=", "SW=", "SA=" present, with
// its value (up to the next ';'). Empty key: none applies.
struct Instruction {
    QString key;
    QString value;
};
Instruction FindInstruction(const QString& payload);

} // namespace lumara
