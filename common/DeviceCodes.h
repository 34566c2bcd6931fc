// Named device codes (DC=), device types (DI=), interface kinds (SY=), interface
// types (the HIF= type) and the code ranges, for comparisons in place of raw
// numbers; shared by the engine, the compiler, the configuration program, the
// controls and the client. The one table of interface kinds and types: no other
// file names these numbers.
#pragma once

namespace DevCode {
constexpr int Rain = 55;            // rain sensor ("RAIN")
constexpr int PowerMeter = 67;      // power meter channel
constexpr int Energy = 71;          // energy counter ("ENKWH")
constexpr int Gas = 75;             // gas counter ("ENGAS")
constexpr int PassageCounter = 201; // "PASSAGE_COUNTER_VALUE"
constexpr int FirstSensor = 5;      // sensors run from here to LastSimple
constexpr int FirstInputSensor = 10;   // a sensor channel from here on runs its macro on input too
constexpr int FirstPictureSensor = 11; // from here to 1000 a state picture takes no click
constexpr int LastSimple = 999;     // switches and sensors run up to here
constexpr int FirstComposite = 1000;
constexpr int VarGroup = 1010; // object with 14 channel variables
constexpr int HexText = 1012;  // text object, sent as "HEXSTR"
constexpr int LastTimedSwitch = 1100; // codes above cannot be switched for a duration
constexpr int DoorLock = 1190;        // "entriegeln", "verriegeln", door opener
constexpr int LevelDimmer = 1200;     // number 0 to 100 ("Dimmer")
constexpr int RgbwColour = 1210;      // colour of an RGBW controller, 0 to 200
constexpr int NumberChannel = 1220;   // number 0 to 99
constexpr int Dimmer = 1250;
constexpr int ColourTempDimmer = 1260; // dimmer with colour temperature
constexpr int LastLevelControl = 1298; // level controls run from 1200
constexpr int Blind = 1300;            // blinds run from 1300 to 1309
constexpr int SlatBlind = 1301;        // blind with slats
constexpr int PercentBlind = 1302;     // blind as a number; its slat part holds -1
constexpr int LastBlind = 1309;
constexpr int SignedLevel = 1350;       // a negative level means "stop"
constexpr int ColourLamp = 1400;        // levels up to 255
constexpr int ColourLampPercent = 1405; // levels up to 100
constexpr int TwoPartColourLamp = 1410;
constexpr int FirstClimate = 10000; // climate codes from here on
constexpr int FirstThermostat = 10001;
constexpr int Thermostat = 10010; // SETPOINT, TEMPERATURE, HUMIDITY
constexpr int Thermostat11 = 10011;
constexpr int Thermostat12 = 10012;
constexpr int Thermostat14 = 10014;
constexpr int Radiator16 = 10016;
constexpr int Radiator17 = 10017;
constexpr int LastRoomThermostat = 10019;
constexpr int Fht = 10020; // FHT radiator thermostat on an FHZ interface
constexpr int LastHeatingDisplay = 10030; // a number object up to here shows as a heating display by default
constexpr int FirstReceivedAddress = 10041; // EnOcean actors from here to 10099 receive their address
constexpr int EnOceanRoom50 = 10050;
constexpr int EnOceanRoom60 = 10060;
constexpr int EnOceanRoom65 = 10065;
constexpr int LastThermostat = 10069;
constexpr int LastRoomControllerPanel = 10099; // EnOcean room controllers run from 10050
constexpr int FirstEnOceanRoomController = 10050;
constexpr int LastTemperaturePanel = 10049; // panels that show set point and temperatures
constexpr int LastClimate = 10200;          // climate codes end here
// The client's list grid and time tables read temperatures up to here.
constexpr int LastClientTemperature = 10199;
// The object editor fixes the start value of a device code up to here at 0.0.
constexpr int LastFixedStartValue = 10899;
// FS20 actors up to here have no address to send.
constexpr int LastNoAddressSend = 11999;
constexpr int SoundPlayer = 16312; // "SOUNDFILE"
constexpr int AlwaysChanged = 17100; // every value stored counts as a change

// The thermostat objects of the engine: set requests keep a set-point record
// (10001 to 10069, the FHT radiator thermostat 10020 among them).
constexpr bool isThermostat(int dc) { return dc >= FirstThermostat && dc <= LastThermostat; }
// Room thermostats and their kin (10001 to 10019): heating control, the room
// controller panel, the seasons' set points.
constexpr bool isRoomThermostat(int dc) { return dc >= FirstThermostat && dc <= LastRoomThermostat; }
// The room controller panel of a view: the room thermostats and the two EnOcean
// room controllers.
constexpr bool isRoomController(int dc) { return isRoomThermostat(dc) || dc == EnOceanRoom60 || dc == EnOceanRoom65; }
// Every climate code (10000 to 10200): set points as values, the temperature list
// of the time tables.
constexpr bool isClimate(int dc) { return dc >= FirstClimate && dc <= LastClimate; }
// A climate code of a device (10001 to 10200): a set point with one decimal.
constexpr bool isClimateDevice(int dc) { return dc > FirstClimate && dc <= LastClimate; }
// The room controller panel's groups: set point and temperatures (10000 to 10049),
// EnOcean room controllers with a switch or a set point alone (10050 to 10099).
constexpr bool showsTemperatures(int dc) { return dc >= FirstClimate && dc <= LastTemperaturePanel; }
constexpr bool isEnOceanRoomController(int dc) {
    return dc >= FirstEnOceanRoomController && dc <= LastRoomControllerPanel;
}
// The thermostats with a channel of their own (10010, 10011, 10012, 10014), not
// the radiators 10016 and 10017.
constexpr bool isThermostatChannel(int dc) {
    return dc == Thermostat || dc == Thermostat11 || dc == Thermostat12 || dc == Thermostat14;
}
constexpr bool isRadiator(int dc) {
    return dc == Radiator16 || dc == Radiator17;
}
constexpr bool isEnOceanRoom(int dc) {
    return dc == EnOceanRoom60 || dc == EnOceanRoom65;
}
constexpr bool isDimmer(int dc) {
    return dc == Dimmer || dc == ColourTempDimmer;
}
constexpr bool isColourLamp(int dc) {
    return dc == ColourLamp || dc == ColourLampPercent || dc == TwoPartColourLamp;
}
// Blinds shown as a shutter panel with level and slats.
constexpr bool isTwoPartBlind(int dc) {
    return dc == SlatBlind || dc == PercentBlind;
}
// Sensors (5 to 999): a view's text and gauge take no input for them.
constexpr bool isSensor(int dc) {
    return dc >= FirstSensor && dc <= LastSimple;
}
// Sensors whose state picture takes no click in a view (11 to 1000).
constexpr bool isPictureSensor(int dc) {
    return dc >= FirstPictureSensor && dc <= FirstComposite;
}
// Level controls (1200 to 1298): the client's list window leaves room for " aus".
constexpr bool isLevelControl(int dc) {
    return dc >= LevelDimmer && dc <= LastLevelControl;
}
// Thermostat rows of the client's list window (10010 to 10099).
constexpr bool isThermostatRow(int dc) {
    return dc >= Thermostat && dc <= LastRoomControllerPanel;
}
// Temperatures in the client's list grid and time tables (10000 to 10199).
constexpr bool isClientTemperature(int dc) {
    return dc >= FirstClimate && dc <= LastClientTemperature;
}
// Climate codes whose start value the object editor fixes at 0.0 (10001 to 10899).
constexpr bool hasFixedStartValue(int dc) {
    return dc > FirstClimate && dc <= LastFixedStartValue;
}
// Number objects the visualisation page shows as a heating display by default (10000 to 10030).
constexpr bool isHeatingDisplay(int dc) {
    return dc >= FirstClimate && dc <= LastHeatingDisplay;
}
// FS20 actors without an address to send (10001 to 11999).
constexpr bool sendsNoAddress(int dc) {
    return dc > FirstClimate && dc <= LastNoAddressSend;
}
// EnOcean actors that receive their address (10041 to 10099).
constexpr bool receivesAddress(int dc) {
    return dc >= FirstReceivedAddress && dc <= LastRoomControllerPanel;
}
} // namespace DevCode

namespace DevType {
constexpr int CounterModule = 6901; // readings as ENERGY_COUNTER / GAS_ENERGY_COUNTER
constexpr int FhzTime = 2750;       // also reports a total time
constexpr int FhzPulse = 2760;      // total time, total pulses, counter constant
constexpr int FhzPulse2 = 2761;
constexpr int FhzAverage = 2755; // average and maximum (2750, 2760, 2761 plus 5)
constexpr int FhzAverage2 = 2765;
constexpr int FhzAverage3 = 2766;
} // namespace DevType

namespace IfKind {
constexpr int Fhz = 2000;          // FS20, FHT, HMS and FHZ sensors
constexpr int LocalProcess = 5000; // local interface processes
constexpr int LocalProcess2 = 5100;
constexpr int Central = 6000;           // the central unit
constexpr int Gateway = 10000;          // "setValue"; a web device when BT= is 10000 too
constexpr int StopCodeGateway = 11000;  // "STOP" sent as 67
constexpr int NoReadBack = 11021;       // never read back
constexpr int EnOcean = 14000;          // EnOcean gateway
constexpr int IndexGateway = 17000;     // "setvalueidx"
constexpr int IpAddressGateway = 50000; // "setvalueipadr"
} // namespace IfKind

// The type of an interface (THdwInterface::IType, the type field of HIF=).
namespace IfType {
constexpr int Central = 10;       // a central unit: "init" on 2000 (after "rcvccudata"), 2001, 2010
constexpr int LastRegistered = 49; // types up to here are the central's family and get "init"
constexpr int Hue = 500;          // lamp bridge (kind LocalProcess, BT= 500)
constexpr int Lightify = 600;     // lamp gateway (kind LocalProcess, BT= 600)
constexpr int Fhz2000 = 2000;     // the FHZ entries: an FHZ2000 on the network,
constexpr int Fhz1xxxPc = 2001;   // an FHZ1000/1300 PC on a COM port,
constexpr int Fhz1300Wlan = 2002; // an FHZ1300 WLAN
} // namespace IfType

// The FHZ interface programs' ports: the FHZ2000 program's and the FHZ1xxx program's.
namespace FhzPort {
constexpr int Fhz2000 = 12000;
constexpr int Fhz1xxx = 12001;
} // namespace FhzPort

// The interface index (II=) of a channel behind an FHZ entry (SY= 2000) names
// the entry's type, not its place among the interfaces: 0 an FHZ2000, 1 an
// FHZ1xxxPC, 2 an FHZ1300 WLAN. Every other channel's II= is its interface's
// slot in the HIF= lines.
constexpr int fhzInterfaceIndex(int iType) { return iType - IfType::Fhz2000; }
// The port a call to a device behind an FHZ entry goes to: the FHZ2000 program's
// for index 0 (or none), the FHZ1xxx program's above.
constexpr int fhzPortOf(int interfaceIndex) {
    return interfaceIndex > 0 ? FhzPort::Fhz1xxx : FhzPort::Fhz2000;
}
// The three types of an FHZ entry.
constexpr bool isFhzType(int iType) { return iType >= IfType::Fhz2000 && iType <= IfType::Fhz1300Wlan; }
// An FHZ entry's type from its index.
constexpr int fhzTypeOf(int interfaceIndex) { return IfType::Fhz2000 + interfaceIndex; }
