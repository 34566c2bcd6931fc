#pragma once
// The home the client tests run against: views with places, a list view, users
// with view rights, objects of the kinds the client shows (state, number, text,
// dimmer 1250, shutter 1301, thermostat 10020, macro) with time tables, and the
// system log switched on at the level that records client sign-ons.

#include "testsupport/TestProject.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace testproject {

// A password in the engine file's storage form (key character first, the password
// reversed, each character XORed with the key where both stay printable).
inline std::string StoredPassword(std::string_view password, char key = '_') {
    std::string out(1, key);
    for (auto it = password.rbegin(); it != password.rend(); ++it) {
        const auto c = static_cast<unsigned char>(*it);
        const auto x = static_cast<unsigned char>(c ^ static_cast<unsigned char>(key));
        out += static_cast<char>(c >= 32 && x >= 32 ? x : c);
    }
    return out;
}

struct ClientHome {
    // Object indices.
    enum Index : int { kLicht = 0, kTemperatur, kNotiz, kDimmer, kRollo, kHeizung, kSzene, kSysLog, kCount };
    // Its program's name and date as the sign-on reply gives them.
    static constexpr const char* kProgramName = "Testhaus";
    static constexpr const char* kProgramDate = "01.02.2020";
    // Users: "anna" may see "Wohnen" and, without inputs, "Keller"; "bert" every view.
    static constexpr const char* kAnnaPassword = "geheim";
    static constexpr const char* kBertPassword = "Sesam";

    Home home;
    // The clock object every project of the configuration program has, added by AddClock.
    static constexpr int kUhr = kCount;

    // "Uhr": its program sets it to the time of day every second; placed in "Wohnen".
    void AddClock() {
        const int clock = home.Add("Uhr", 'N', ValueType::Time, {}, "    set " + Home::V(kUhr) + " = now\n");
        enginefile::Object& o = home.project.objects[clock];
        o.timerBits = 0x10;
        o.visible = true;
        o.places = {"Wohnen;A;300;20;100;38"};
        o.visuals = {"A;P"};
    }

    ClientHome(int rpcPort, bool withUsers) {
        using enginefile::TimeTableEntry;
        home.Loopback(rpcPort);
        enginefile::Project& p = home.project;
        p.config.version = std::string("1;") + kProgramName + ";" + kProgramDate + ";x;4.1-7";
        const int licht = home.Add("Licht", 'S', ValueType::ListItem, "0");
        p.objects[licht].listText = "L;1Z:aus;2Z:an;";
        p.objects[licht].max = 2;
        p.objects[licht].places = {"Wohnen;A;10;20", "Keller;A;30;40"};
        p.objects[licht].visuals = {"A;Q"};
        p.objects[licht].timeTable = {TimeTableEntry{"1", enginefile::kWorkdays, 25200, 0},
                                      TimeTableEntry{"0", enginefile::kEveryDay, enginefile::kSunset, 0}};
        const int temp = home.Add("Temperatur", 'N', ValueType::Double, "21.5", {}, 1);
        p.objects[temp].unit = "°C";
        p.objects[temp].places = {"Wohnen;A;10;60"};
        p.objects[temp].visuals = {"A;P"};
        const int note = home.Add("Notiz", 'T', ValueType::Text, "Hallo");
        p.objects[note].places = {"Keller;A;10;80"};
        p.objects[note].visuals = {"A;P"};
        const int dimmer = home.Add("Dimmer", 'N', ValueType::Int, "30");
        p.objects[dimmer].deviceCode = 1250;
        p.objects[dimmer].places = {"Wohnen;A;120;20"};
        p.objects[dimmer].visuals = {"A;D"};
        const int rollo = home.Add("Rollo", 'N', ValueType::Int, "0");
        p.objects[rollo].deviceCode = 1301;
        p.objects[rollo].places = {"Wohnen;A;220;20"};
        p.objects[rollo].visuals = {"A;J"};
        const int heizung = home.Add("Heizung", 'N', ValueType::Double, "20.0", {}, 1);
        p.objects[heizung].deviceCode = 10020;
        p.objects[heizung].timeTable = {TimeTableEntry{"21.5", enginefile::kEveryDay, 21600, 0}};
        const int szene = home.Add("Szene", 'M', ValueType::Int, "0");
        p.macroTimes = {{enginefile::kEveryDay, 3600, szene}};
        const int sysLog = home.Add("SysLog", 'N', ValueType::Int, "3");
        p.init.sysLog = true;
        p.init.sysLogObject = sysLog;
        p.views = {"Wohnen;10;20;420;300;;16777215",
                   "Keller;40;50;400;280;keller.jpg;12632256",
                   "Liste;0;0;400;300;;0",
                   "-Vals=Wert",
                   "-ColsW=100;80",
                   "-Head=Name;Wert",
                   "-ObjCnt=2",
                   "-Obj=" + std::to_string(licht) + ";1;0",
                   "-Obj=" + std::to_string(temp) + ";1;0"};
        // Every object shown, each control 100 x 38.
        for (auto& o : p.objects) {
            o.visible = true;
            for (std::string& place : o.places) place += ";100;38";
        }
        if (withUsers)
            p.config.users = {"anna;" + StoredPassword(kAnnaPassword) + ";Wohnen:1&Keller:0",
                              "bert;" + StoredPassword(kBertPassword) + ";"};
    }
};

} // namespace testproject
