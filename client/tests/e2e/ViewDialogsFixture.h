#pragma once
// The view window "Wohnen" of the client home with a dialog behind every kind of
// control: the value box, the room thermostat ("Raum", 5 to 30), the radiator
// ("Heizung"), the colour-temperature dimmer ("Farblicht") and the lamp's time
// table; the engine as a process, the client signed on.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"

namespace lumara {
namespace ClientE2e {

class ViewDialogsTest : public ClientE2eTest {
public:
    using Home = testproject::ClientHome;

    // The client home with a room thermostat and a colour-temperature dimmer placed
    // in "Wohnen" beside the others; the radiator ("Heizung") placed there too.
    // extend: what one test adds to the project.
    void startHome(const std::function<void(testproject::Home&)>& extend = {}) {
        testproject::ClientHome home(port, false);
        // a switch object: it offers its time table
        home.home.project.objects[Home::kLicht].kind = 'U';
        home.home.project.objects[Home::kTemperatur].decimals = 1;
        enginefile::Object& heizung = home.home.project.objects[Home::kHeizung];
        heizung.places = {"Wohnen;A;10;120;100;38"};
        heizung.visuals = {"A;P;0;NF=3"};
        raum_ = home.home.Add("Raum", 'N', enginefile::ValueType::Double, "18.0", {}, 1);
        enginefile::Object& raum = home.home.project.objects[static_cast<std::size_t>(raum_)];
        raum.deviceCode = 10011;
        raum.decimals = 1;
        raum.min = 5;
        raum.max = 30;
        raum.places = {"Wohnen;A;120;120;150;40"};
        raum.visuals = {"A;P;0;NF=3"};
        raum.visible = true;
        farbe_ = home.home.Add("Farblicht", 'N', enginefile::ValueType::Int, "0");
        enginefile::Object& farbe = home.home.project.objects[static_cast<std::size_t>(farbe_)];
        farbe.deviceCode = 1260;
        farbe.places = {"Wohnen;A;280;120;100;38"};
        farbe.visuals = {"A;D"};
        farbe.visible = true;
        if (extend) extend(home.home);
        // the thermostat's record, its variables after every object: current
        // temperature, humidity, mode, battery and the set point (the object's value)
        std::string extra;
        for (const char* field : {"Ist", "Feuchte", "Modus", "Batterie"}) {
            enginefile::Variable v = testproject::Variable(std::string("Raum.") + field, raum_,
                                                           enginefile::ValueType::Double, "0", 1);
            v.objectValue = false;
            home.home.project.variables.push_back(v);
            extra += std::to_string(home.home.project.variables.size() - 1) + ";";
        }
        enginefile::Device thermostat;
        thermostat.address = "RAUM0000001:1";
        thermostat.datapoint = "SET_TEMPERATURE";
        thermostat.extra = extra + std::to_string(raum_) + ";;";
        home.home.project.objects[static_cast<std::size_t>(raum_)].devices = {thermostat};
        project_ = home.home.project;
        startEngineOn(project_);
    }
    // The view "Wohnen", opened by the user or again by the client after a restart.
    TLumaraShowF* wohnen() {
        TLumaraShowF* window = nullptr;
        if (!client->viewWindow(0)) client->openView(0);
        waitFor([&] { return (window = client->viewWindow(0)) && window->isVisible(); });
        return window;
    }
    QWidget* control(TLumaraShowF* window, const char* object) {
        return window->findChild<QWidget*>(QStringLiteral("Obj_") + QString::fromLatin1(object));
    }
    // The engine's tables and the values a dialog could write.
    std::string engineState() {
        return commandText(1110, std::to_string(Home::kLicht)) + "|" + commandText(1120, "") + "|" +
               commandText(1130, "") + "|" + value(Home::kTemperatur) + "|" + value(Home::kLicht) + "|" +
               value(raum_) + "|" + value(Home::kHeizung) + "|" + value(farbe_);
    }

    // Signs on and waits for the view list.
    void connect() {
        startClient();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
        ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    }

    enginefile::Project project_;
    int raum_ = -1, farbe_ = -1;
};

} // namespace ClientE2e
} // namespace lumara
