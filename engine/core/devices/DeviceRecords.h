// Finding an object's device records and the variables its fields name.
//
// A thermostat object carries several devices (set point, sensors); the
// record and the climate link hang on the block whose EI= or EH= line made
// them. The device given first is preferred, then the object's current
// device, then every other device of the object.
#pragma once

#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/Records.h"

TRtThermostatData* ThermostatRecordOf(TRtObject& room, TRtDevice* preferred = nullptr);
TRtFhtData* FhtRecordOf(TRtObject& room, TRtDevice* preferred = nullptr);
TRtShutterRun* ShutterRunOf(TRtObject& room);
const TRtClimateLink* ClimateLinkOf(const TRtObject& room);

// A variable index that names a variable of VarTable.
TRtVariable* ValidVariable(int index);
// SV= entry n (1-based) of the object as a variable; null when the list is
// shorter or the index names no variable.
TRtVariable* SvVariable(const TRtObject& object, int n);
// An object index whose object has a value variable.
TRtObject* ValidValueObject(int index);
