// Climate control of rooms with thermostat device classes: the choice of the
// set point from requests, contacts and stored set points, and the two-point
// control that switches a room's heating and cooling objects.
//
// Heating and cooling objects are list objects (item 1 on, item 0 off); every
// switch is a setter write with change source and origin 10.
#pragma once

#include <cstdint>

struct TRtObject;
struct TRtThermostatData;
struct TRtFhtData;

// Chooses the room's set point (classes 10010 to 10019 and 10020) and runs the
// two-point control of its climate link. A set point below 0.0 means none is
// given; an actual temperature below 1.0 is read from the record's
// temperature variable. Mode 0 hands the given temperature to the control,
// mode 1 the temperature variable's value. Nothing for a room without &SI
// entries.
void ThermostatControl(std::uint8_t source, TRtObject& room, double newSetPoint, double contactSetPoint,
                       double actualTemp, std::uint8_t force, std::uint8_t mode);

// Two-point control of classes 10010 to 10019; previousTemp 0.0 = unknown.
void HeatingControl(TRtObject& room, TRtThermostatData& record, double actualTemp, double previousTemp);

// Two-point control of class 10020.
void CoolingControl(TRtObject& room, TRtFhtData& record, double actualTemp, double previousTemp);

// Number of open contacts of the room: the objects of its first &SI entry of
// kind 1 whose value read as a list item is not 0.
int OpenContactCount(const TRtObject& room);
