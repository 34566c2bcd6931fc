// The HomeMatic actor editor's rules without widgets: the value choices of a
// switching table by the object's ValCode, the actuators that may heat or cool
// a room, the channel's climate link in ExtHdwInfo, and the channel addresses
// after the module's address changed.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace quintor {

class ProjectModel;
class TPSObj;

namespace actorrules {

// The values a switching point of obj may set:
//   ValCode 6                the state names ("1Z:", "2Z:", ... up to the first missing one)
//   31, 32                   "0" ... "100"
//   10000 ... 10201          6,0 ... 30,0 in steps of 0,5 (decimalSeparator)
//   above 40000              "0" ... ValCode - 40000
//   any other                the state names, without the third for DevCode 1190;
//                            a number object without names: its levels (LevelValues)
QStringList ValueChoices(const TPSObj& obj, QChar decimalSeparator);

// Switching tables of objects above ValCode 40000 head their value column "Wert".
QString ValueHeader(const TPSObj& obj);
// Whether the switching table has the duration column.
bool HasDurationColumn(const TPSObj& obj);

// Channels of these device codes control a room's temperature through actuators.
bool IsClimateChannel(int devCode);

// The choices of the heating and cooling actuator lists: an empty entry, then in
// ObjList order every on/off object ('U') with fewer than 3 states, InternObj 0
// and HdwTyp 1. Every 'U' object's maxVal is set to its state count on the way.
QStringList ClimateActorChoices(ProjectModel& m);

// A climate channel's ExtHdwInfo: "heat actor;heat profile;cool actor;cool profile".
struct ClimateLink {
    QString heatActor;
    int heatProfile = 0;
    QString coolActor;
    int coolProfile = 0;
};
// An empty text, or a profile field that is no integer, gives profile 0.
ClimateLink ParseClimateLink(const QString& extHdwInfo);
QString FormatClimateLink(const ClimateLink& link);

// The part a channel address keeps when its module gets a new address: ':' and
// up to three characters after its ':', or ':' and the 1-based channel number
// (index + 1) when it has no ':'.
QString ChannelSuffix(const QString& channelAddress, int index);

} // namespace actorrules

} // namespace quintor
