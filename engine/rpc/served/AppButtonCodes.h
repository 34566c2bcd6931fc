#pragma once
// Objects of the types "Taster" and "Taster2" become DC= 1 once an app data
// record is built for them, and stay so. The execution thread reads DC=
// without a lock, so the RPC side only notes the object here; the execution
// thread applies the notes in each cycle's step before the input queue
// (ApplyRoutedDeviceCodes in EngineServices.h), holding EngineLock exclusively,
// which keeps out the RPC readers (they hold it shared).

#include <string>
#include <string_view>

struct TRtObject;

// The type name of an object's TI= text: its first ';' field, empty when
// that is longer than 62 characters.
std::string AppTypeName(const TRtObject& object);
bool IsButtonTypeName(std::string_view typeName);

// Notes the object for DC= 1 (RPC side).
void RouteButtonDeviceCode(int objectIndex);
// Sets DC= 1 on every noted object that is still a button type (execution
// thread). Takes EngineLock exclusively when anything is noted.
void ApplyRoutedButtonDeviceCodes();
// Forgets the notes (engine initialisation).
void ClearRoutedButtonDeviceCodes();
