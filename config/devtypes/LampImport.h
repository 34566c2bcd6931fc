// Lamp modules of Hue bridges and Lightify gateways: the bridge's light list and
// the gateway's node records read into one module per lamp, each with the
// channels and objects of the lamp type's device-type file ("S5000-<type>.dev").
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

#include <QByteArray>
#include <QString>

namespace quintor {

namespace devtypes {

// The device-type file of one import run: read once for consecutive lamps of a type.
struct LampImportRun {
    QString lastFile;
    QString description;
    int fileReads = 0; // files opened in this run
};

// The gateway at index of HdwInterfList; null when there is none.
const THdwInterface* LampGatewayAt(const ProjectModel& m, int index);

// The description of a lamp type file (read plainly); empty with the message
// "Gerätetypdatei <path> nicht gefunden!" when it is missing.
QString LampDescription(ProjectModel& m, const DevTypeSession& s, LampImportRun& run,
                        const QString& fileName);

// The bridge's light object ({"1":{...},"2":{...}}): one module per light whose
// type has a file, addressed "<gateway>:<n>".
// run, when given, keeps the file cache (tests count its reads).
void ParseHueLights(ProjectModel& m, const DevTypeSession& s, const QString& body, int gatewayIndex,
                    LampImportRun* run = nullptr);
// A light whose "uniqueid" a module holds as SerNo re-binds that module to the
// gateway; any other becomes a new lamp module.
void AddHueLight(ProjectModel& m, const QString& address, const QString& light, const QString& description,
                 int gatewayIndex);

// The file and kind text of a Lightify node kind; false for a kind without file.
bool LightifyKind(int kind, QString& fileName, QString& kindText);
// The gateway's node list: 50-byte records from offset 11, only whole records
// within the bytes received (the length field is believed up to that), at most
// 65535 bytes.
void ParseLightifyNodes(ProjectModel& m, const DevTypeSession& s, const QByteArray& reply, int gatewayIndex,
                        LampImportRun* run = nullptr);

// Mode 500 (Hue) or 600 (Lightify): the module named name (the type when empty,
// numbered when taken) with the description's channels. False when nothing was made.
bool CreateLampModule(ProjectModel& m, int mode, const QString& address, const QString& name,
                      const QString& type, const QString& description, const QString& uniqueId,
                      int gatewayIndex);

// A free lamp module name: a name ending in three digits counts on, any other
// gets "_002", "_003" ...; empty when 999 rounds find none.
QString LampModuleName(const ProjectModel& m, const QString& name);

} // namespace devtypes

} // namespace quintor
