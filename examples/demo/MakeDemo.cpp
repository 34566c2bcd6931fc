// Writes the demo home's engine file: MakeDemo [path] (default demo.QVP).
//
// A small flat: three lights, a dimmer, a shutter and a bathroom thermostat,
// a night-mode switch whose program runs when it changes, a start-up program
// and a good-night macro at a fixed time, a time table for the garden light
// and the shutter, and a presence simulation for the kitchen light, a program
// run once a minute by the timer bits. The
// bathroom thermostat follows a time table and switches the bathroom heating.
// Devices sit behind a central on 127.0.0.1; the project does not register
// with it.
#include <cstdio>
#include <exception>
#include <string>

#include "common/ByteCodeAssembler.h"
#include "common/CommandLine.h"
#include "common/EngineFileBuilder.h"

namespace {

using namespace enginefile;

// Variable indices.
enum Var : int {
    // Each constant is a position in p.variables: DemoProject lists 0 to 14, AddBathHeating
    // appends 15 and 16, and AddTimers appends 17 to 19. A new variable needs its MakeVariable
    // call at the matching place, or programs and objects refer to the wrong one.
    vHallLight,
    vKitchenLight,
    vGardenLight,
    vDimmer,
    vShutter,
    vBathSetPoint,
    vBathTemperature,
    vBathHumidity,
    vBathMode,
    vBathBattery,
    vNightMode,
    vInitDemo,
    vGoodNight,
    vComfortTemperature,
    vPresent,
    vBathHeatEnable,
    vBathHeater,
    vTimeTablesOn,
    vMinuteTick,
    vMinutes,
};

// Object indices.
enum Obj : int {
    // These are positions in p.objects: 0 to 8 come from the list in DemoProject, 9 is appended by
    // AddBathHeating and 10 by AddTimers. Variable owners, module lists, the presence entry and
    // the macro time refer to objects by these numbers.
    oHallLight,
    oKitchenLight,
    oGardenLight,
    oDimmer,
    oShutter,
    oBath,
    oNightMode,
    oInitDemo,
    oGoodNight,
    oBathHeater,
    oMinuteTick,
};

// Spells a variable in program text by its index, so V(vShutter) gives "v4". Programs follow the
// enum when it is reordered, provided p.variables is reordered with it.
std::string V(int index) {
    return "v" + std::to_string(index);
}

// owner is an object index, or -1 for a variable that belongs to no object. value marks the
// variable that holds the owner's own value, the same one the object's valueVar points to; further
// variables of that object, such as THERMOSTAT_BAD.IST, leave it false.
Variable MakeVariable(const std::string& name, int owner, ValueType type, const std::string& start,
                      bool value = false) {
    Variable v;
    // A name without a dot is written "NAME.NAME", as the compiler writes an
    // object's value; "setvarbyname" finds it by the name alone.
    v.name = name.find('.') == std::string::npos ? name + "." + name : name;
    v.owner = owner;
    v.objectValue = value;
    v.type = type;
    v.startValue = start;
    // Index 0 is the single entry DemoProject puts in p.types. A second list type would need the
    // index passed in.
    if (type == ValueType::ListItem) v.typeIndex = 0;
    if (type == ValueType::Double) v.decimals = 1;
    return v;
}

Device MakeDevice(const std::string& address, const std::string& datapoint) {
    Device d;
    d.address = address;
    d.datapoint = datapoint;
    // Position of the central in c.interfaces, which has one entry.
    d.interfaceIndex = 0;
    return d;
}

// Builds a two-state object. Programs, time tables and the presence entry use 0 and 1 as its
// values, and var must be the index of a ListItem variable owned by this object.
Object Light(const std::string& name, const std::string& description, int var, const std::string& address) {
    Object o;
    o.name = name;
    o.description = description;
    o.kind = 'S';
    o.valueVar = var;
    o.listText = "L;1Z:aus;2Z:an;";
    o.max = 2;
    o.visible = true;
    o.devices = {MakeDevice(address, "STATE")};
    return o;
}

Object Level(const std::string& name, const std::string& description, int var, const std::string& address) {
    Object o;
    o.name = name;
    o.description = description;
    o.kind = 'N';
    o.valueVar = var;
    o.min = 0;
    o.max = 100;
    o.unit = "%";
    o.visible = true;
    o.devices = {MakeDevice(address, "LEVEL")};
    return o;
}

// Assembles the program text at once, so the object holds the assembled code and not the source.
// What starts the macro is set elsewhere: timerBits in AddTimers, p.macroTimes for the good-night
// macro.
Object Macro(const std::string& name, const std::string& description, int var, const std::string& program) {
    Object o;
    o.name = name;
    o.description = description;
    o.kind = 'M';
    o.valueVar = var;
    o.code = bytecode::assemble(program);
    return o;
}

// The bathroom's heating: set points by time of day, a temperature sensor
// channel, a heating switch that the two-point control drives (profile 1) and
// a variable that enables the control, switched on when the project loads.
void AddBathHeating(Project& p) {
    // The two pushes follow the enum order and land on 15 and 16 only if p.variables holds exactly
    // 15 entries on entry.
    p.variables.push_back(MakeVariable("THERMOSTAT_BAD.HEIZEN", oBath, ValueType::Bool, ""));
    p.variables.push_back(MakeVariable("HEIZUNG_BAD", oBathHeater, ValueType::ListItem, "0", true));

    // bath points into p.objects and setPoint into bath.devices, so each is valid only until its
    // vector grows. That is why setPoint is finished before the sensor device is added, and bath
    // before the heater object is pushed.
    Object& bath = p.objects[oBath];
    bath.timeTable = {
        {"21.5", kWorkdays, 6 * 3600, 0}, {"23.0", 65, 8 * 3600, 0}, {"18.0", kEveryDay, 22 * 3600, 0}};
    Device& setPoint = bath.devices.front();
    // Replaces the list DemoProject wrote, "6;7;8;9;5;;", with "6;7;8;9;5;15;": the same variable
    // indices, now with the enable variable in the sixth field.
    setPoint.extra = std::to_string(vBathTemperature) + ";" + std::to_string(vBathHumidity) + ";" +
                     std::to_string(vBathMode) + ";" + std::to_string(vBathBattery) + ";" +
                     std::to_string(vBathSetPoint) + ";" + std::to_string(vBathHeatEnable) + ";";
    // The first field is the object index of the heating switch, giving "9;1;-1;0". It names
    // object 9 before that object is pushed a few lines below.
    setPoint.climate = std::to_string(oBathHeater) + ";1;-1;0";
    bath.devices.push_back(MakeDevice("DEMO0000005:1", "ACTUAL_TEMPERATURE"));

    p.objects.push_back(Light("HEIZUNG_BAD", "Heizung Bad", vBathHeater, "DEMO0000007:1"));
    // Module 1 is the climate module, so p.modules must already be filled when this function is
    // called.
    p.modules[1].objects.push_back(oBathHeater);
}

// Switches the time tables on, and a program that the minute timer bit runs:
// it counts the minutes the engine has been running.
void AddTimers(Project& p) {
    constexpr int kEveryMinute = 0x100;
    p.variables.push_back(MakeVariable("ZEITSCHALTUNG", -1, ValueType::Int, "1"));
    p.variables.push_back(MakeVariable("MINUTENTAKT", oMinuteTick, ValueType::Bool, "", true));
    p.variables.push_back(MakeVariable("LAUFZEIT_MIN", -1, ValueType::Int, "0"));
    // These are the three objects that have a time table. They share variable 17, whose start
    // value is "1"; another object with a time table has to be added here too.
    for (int o : {oGardenLight, oShutter, oBath})
        p.objects[o].tv = vTimeTablesOn;
    // The program text becomes "set v19 = [v19 + 1]". The counter starts at 0 and belongs to no
    // object, while the macro has its own value variable, 18.
    Object tick = Macro("MINUTENTAKT", "Minutenz\xE4hler", vMinuteTick,
                        "    set " + V(vMinutes) + " = [" + V(vMinutes) + " + 1]\n");
    tick.timerBits = kEveryMinute;
    p.objects.push_back(tick);
}

// Builds the whole project in memory; nothing is written here. Variables and objects refer to each
// other by enum index, so the two lists can be filled in either order, but each must keep its
// enum's order.
Project DemoProject() {
    Project p;
    p.versionLine = versionLineFor(false, "Demohaus");

    Config& c = p.config;
    c.centralAddress = "127.0.0.1";
    c.ownAddress = "127.0.0.1";
    c.ownRpcPort = 2110;
    Interface central;
    central.name = "Zentrale";
    central.type = 10;
    central.address = "127.0.0.1";
    central.port = 2001;
    central.kind = 6000;
    c.interfaces = {central};
    c.noCentralRegistration = true;
    c.version = "1;Demohaus;13.12.2026;Dravix;3.79-demo";
    c.groups = "Licht;Beschattung;Heizung";
    c.ccMaxT = 30.0;
    c.ccMinT = 5.0;
    c.ccManTdMinutes = 120;
    c.heatProfiles = {{0.2, 0.3}, {0.5, 0.5}};
    c.publicHolidays = "NJ;KF;OM;M1;HF;PM;DE;W1;W2";
    p.init.sysLog = true;

    p.types = {{"Schalter", "L;1Z:aus;2Z:an"}};

    // Same order as Var, from vHallLight to vPresent. The last two have owner -1 because no object
    // shows them.
    p.variables = {
        MakeVariable("LICHT_FLUR", oHallLight, ValueType::ListItem, "0", true),
        MakeVariable("LICHT_KUECHE", oKitchenLight, ValueType::ListItem, "0", true),
        MakeVariable("LICHT_GARTEN", oGardenLight, ValueType::ListItem, "0", true),
        MakeVariable("DIMMER_WOHNEN", oDimmer, ValueType::Int, "0", true),
        MakeVariable("ROLLLADEN_WOHNEN", oShutter, ValueType::Int, "100", true),
        MakeVariable("THERMOSTAT_BAD", oBath, ValueType::Double, "20.0", true),
        MakeVariable("THERMOSTAT_BAD.IST", oBath, ValueType::Double, "19.5"),
        MakeVariable("THERMOSTAT_BAD.FEUCHTE", oBath, ValueType::Double, "55.0"),
        MakeVariable("THERMOSTAT_BAD.MODUS", oBath, ValueType::Int, "0"),
        MakeVariable("THERMOSTAT_BAD.BATTERIE", oBath, ValueType::Double, "3.0"),
        MakeVariable("NACHTMODUS", oNightMode, ValueType::ListItem, "0", true),
        MakeVariable("INIT_DEMO", oInitDemo, ValueType::Bool, "", true),
        MakeVariable("GUTE_NACHT", oGoodNight, ValueType::Bool, "", true),
        MakeVariable("KOMFORT_TEMP", -1, ValueType::Double, "21.0"),
        MakeVariable("ANWESEND", -1, ValueType::Bool, ""),
    };

    Object hall = Light("LICHT_FLUR", "Licht Flur", vHallLight, "DEMO0000001:1");
    // The literal is split because a hex escape takes in every hex digit after it: without the
    // break, the "c" of "che" would become part of \xFC.
    Object kitchen = Light("LICHT_KUECHE",
                           "Licht K\xFC"
                           "che",
                           vKitchenLight, "DEMO0000001:2");
    Object garden = Light("LICHT_GARTEN", "Licht Garten", vGardenLight, "DEMO0000002:1");
    // Times are seconds since midnight, so 23 * 3600 is 23:00. kSunset stands in the same field in
    // place of a clock time.
    garden.timeTable = {{"1", kEveryDay, kSunset, 0}, {"0", kEveryDay, 23 * 3600, 0}};

    Object dimmer = Level("DIMMER_WOHNEN", "Dimmer Wohnzimmer", vDimmer, "DEMO0000003:1");
    Object shutter = Level("ROLLLADEN_WOHNEN", "Rollladen Wohnzimmer", vShutter, "DEMO0000004:1");
    shutter.deviceCode = 1300;
    shutter.timeTable = {
        {"100", kWorkdays, 7 * 3600, 0}, {"100", 65, 9 * 3600, 0}, {"0", kEveryDay, kSunset, 0}};

    Object bath;
    bath.name = "THERMOSTAT_BAD";
    bath.description = "Raumthermostat Bad";
    bath.kind = 'N';
    bath.valueVar = vBathSetPoint;
    bath.decimals = 1;
    bath.min = 5;
    bath.max = 30;
    // Split for the same reason as the kitchen's name: "C" is a hex digit and would be read into
    // \xB0.
    bath.unit = "\xB0"
                "C";
    bath.visible = true;
    bath.deviceCode = 10011;
    Device thermostat = MakeDevice("DEMO0000005:1", "SET_TEMPERATURE");
    thermostat.extra = std::to_string(vBathTemperature) + ";" + std::to_string(vBathHumidity) + ";" +
                       std::to_string(vBathMode) + ";" + std::to_string(vBathBattery) + ";" +
                       std::to_string(vBathSetPoint) + ";;";
    // The set-point device has to stay first, since AddBathHeating changes devices.front() and
    // then appends the sensor channel.
    bath.devices = {thermostat};

    // Runs whenever the night mode changes.
    Object night = Light("NACHTMODUS", "Nachtmodus", vNightMode, "DEMO0000006:1");
    // Light is used here for its on/off list only. Night mode exists just as a variable, so the
    // device made from the address is dropped.
    night.devices.clear();
    night.exec = 2;
    // With v10 at 1 the program sets the shutter (v4) and the garden light (v2) to 0; with any
    // other value it sets the shutter to 100 and leaves the garden light alone. The "end" before
    // "day:" keeps the night branch from running on and opening the shutter again.
    night.code = bytecode::assemble("    if " + V(vNightMode) +
                                    " == 1 then night else day\n"
                                    "night:\n"
                                    "    set " +
                                    V(vShutter) +
                                    " = 0\n"
                                    "    set " +
                                    V(vGardenLight) +
                                    " = 0\n"
                                    "    end\n"
                                    "day:\n"
                                    "    set " +
                                    V(vShutter) + " = 100\n");

    // Runs once before the first engine cycle.
    Object init = Macro("INIT_DEMO", "Startwerte", vInitDemo,
                        "    set " + V(vComfortTemperature) +
                            " = 21\n"
                            "    set " +
                            V(vBathSetPoint) + " = " + V(vComfortTemperature) + "\n");
    // Sets night mode to 1 and switches off the hall and kitchen lights. The shutter and garden
    // light are not named because the change of night mode runs that object's program, which
    // handles both.
    Object goodNight = Macro("GUTE_NACHT", "Gute Nacht", vGoodNight,
                             "    set " + V(vNightMode) +
                                 " = 1\n"
                                 "    set " +
                                 V(vHallLight) +
                                 " = 0\n"
                                 "    set " +
                                 V(vKitchenLight) + " = 0\n");

    // Must match Obj from oHallLight to oGoodNight. The objects are copied in, so later changes to
    // the local ones have no effect on the project.
    p.objects = {hall, kitchen, garden, dimmer, shutter, bath, night, init, goodNight};

    Module actors;
    actors.name = "Aktoren";
    actors.mkn = "Demo-Aktoren";
    actors.msy = 10;
    actors.objects = {oHallLight, oKitchenLight, oGardenLight, oDimmer, oShutter};
    Module climate;
    climate.name = "Klima";
    climate.mkn = "Demo-Thermostat";
    climate.msy = 10;
    climate.objects = {oBath};
    p.modules = {actors, climate};

    // Between 19:00 and 21:00 the kitchen light gets the value "1", for a duration of 900 to 2700
    // seconds.
    PresenceEntry kitchenEvening;
    kitchenEvening.timeFrom = 19 * 3600;
    kitchenEvening.timeTo = 21 * 3600;
    kitchenEvening.object = oKitchenLight;
    kitchenEvening.value = "1";
    kitchenEvening.durationFrom = 15 * 60;
    kitchenEvening.durationTo = 45 * 60;
    p.presence = {kitchenEvening};
    // Runs the good-night macro at 22:30, which is 81000 seconds after midnight.
    p.macroTimes = {{kEveryDay, 22 * 3600 + 30 * 60, oGoodNight}};

    Sun sun;
    sun.longitude = 10.0;
    sun.latitude = 51.0;
    p.sun = sun;
    // The order matters: the heating takes variables 15 and 16 and object 9, then the timers take
    // 17 to 19 and object 10. Both need the objects above in place, as they change some of them by
    // index.
    AddBathHeating(p);
    AddTimers(p);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line("MakeDemo", "[FILE]", "Writes the demo home's engine file to FILE (demo.QVP).", {});
    // Any result other than Run ends the program here with the matching exit status, before a file
    // is touched.
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    const std::string path = line.Words().empty() ? "demo.QVP" : line.Words()[0];
    try {
        std::string error;
        // Failure comes in two forms: saveEngineFile returns false and explains it in error, or an
        // exception leaves the building or saving. Both print to stderr and exit with 1.
        // DemoProject() is called inside the try block for that reason.
        if (!saveEngineFile(path, DemoProject(),
                            {.scrambleKey = 0, .filler1 = 'x', .filler2 = 'y', .crlf = true}, &error)) {
            std::fprintf(stderr, "MakeDemo: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeDemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
