// Names of new channel objects and modules: the rule every creator of channel
// objects follows, and the numbering of taken module names.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

namespace devtypes {

// A valid, unused channel object name: fewer than two characters give
// "Unbenannt"; ' ', ':' and '-' become '_'; characters above code 255 become 'X';
// a name beginning with a digit gets "A" in front; a name that DevList or ObjList
// holds gets "002", then "003", "004" ... in place of its last three characters.
QString UniqueObjName(const ProjectModel& m, QString name);

// name, or name + "002", "003" ... (the last three characters replaced by the
// counter) until taken(candidate) is false.
template <typename Taken> QString NumberedName(const QString& name, Taken taken) {
    QString candidate = name;
    for (int turn = 2; taken(candidate) && turn < 100000; ++turn)
        candidate = (turn == 2 ? candidate : candidate.left(candidate.size() - 3)) +
                    QStringLiteral("%1").arg(turn, 3, 10, QLatin1Char('0'));
    return candidate;
}

// Every character above code 255 becomes 'X'.
QString WideToX(QString text);

} // namespace devtypes
