// The example home shipped as examples/home/Haus.SPG, built as a user builds it: the
// devices of the simulator fixture testsupport/sims/fixtures/example-home.txt imported
// from the central with the shipped catalogue, their objects renamed, one view per
// room, the door's macro and a good-night macro at a fixed time, a time table, a
// presence simulation and one user.
#pragma once

#include "config/run/tests/RunTestSupport.h"

#include "config/model/ModuleCatalogue.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectReferences.h"
#include "config/model/UserRights.h"
#include "config/modulelogic/ModuleImport.h"

#include <QStringList>

#include <fstream>
#include <sstream>

namespace quintor {

namespace RunTest {

inline const fs::path kExampleHomeFixture = fs::path(HA_SOURCE_DIR) / "testsupport/sims/fixtures/example-home.txt";

// The demo user of the example home and its password (given in the README).
inline const QString kExampleUser = QStringLiteral("Bewohner");
inline const QString kExamplePassword = QStringLiteral("demo1234");

// The fixture's "device" lines as the central's device list reads
// ([ADDRESS:"..",CHILDREN:{"..",".."},DIRECTION:2,...]); "names" lines joined as the
// script interface answers them.
struct FixtureList {
    QString devices;
    QString names;
};

inline FixtureList ReadFixtureList(const fs::path& file) {
    FixtureList list;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string kind = line.substr(0, blank);
        const QString rest = fromCp1252(line.substr(blank + 1));
        if (kind == "names") list.names += rest + u'\n';
        if (kind != "device") continue;
        QStringList fields;
        for (const QString& pair : rest.split(u';', Qt::SkipEmptyParts)) {
            const QString key = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            bool number = false;
            value.toInt(&number);
            if (key == u"CHILDREN") {
                QStringList children;
                for (const QString& child : value.split(u'|'))
                    children << u'"' + child + u'"';
                fields << key + QStringLiteral(":{") + children.join(u',') + u'}';
            } else {
                fields << key + u':' + (number ? value : u'"' + value + u'"');
            }
        }
        list.devices += u'[' + fields.join(u',') + u']';
    }
    return list;
}

// The object bound to the channel with that address.
inline PPSObj ChannelObject(const ProjectModel& m, const QString& address) {
    for (int i = 0; i < m.DevList.count(); ++i)
        if (const TDevice* d = m.DevList.object(i); d && d->AdrS == address && d->ObjP) return d->ObjP;
    return PPSObj();
}

// Places the object in a view with its default representation of that letter (' ':
// chosen from the object); a picture ('I') shows the state pictures of pictureKey.
inline void PlaceObject(ProjectModel& m, const PPSObj& o, const QString& view, QChar letter, int left, int top,
                        int width = 0, int height = 0, const QString& pictureKey = QString()) {
    if (o->VisuForm.empty()) {
        o->VisuForm.emplace_back();
        int w = 0, h = 0;
        SetVisuFormDefaults(m, o, 0, QStringLiteral("Standard"), letter, letter != u' ', w, h);
        if (!pictureKey.isEmpty()) o->VisuForm[0].TypInfoB = StateInfoByAccessKey(m, pictureKey);
        if (width == 0) width = w;
        if (height == 0) height = h;
    }
    o->Plan.push_back(TPlan{view, o->VisuForm[0].VisuName, left, top, width, height});
}

inline TViewInfo* AddView(ProjectModel& m, const QString& name, TColor background) {
    auto* view = new TViewInfo; // owned by the list
    view->Name = name;
    view->Width = 640;
    view->Height = 400;
    view->BKColor = background;
    m.ViewList.add(name, view);
    return view;
}

// The example home. The engine is on this PC at enginePort; the central at 127.0.0.1.
inline void BuildExampleHome(ProjectModel& m, const QString& projectFile, int enginePort) {
    StartModel(m);
    EngineHere(m.EinstData, enginePort);
    m.EinstData.CentTypeName = QStringLiteral("PC");
    m.ProjectFileName = projectFile;
    m.ProjectName = QStringLiteral("Haus");
    CreateClockObj(m);

    // The central's devices, imported as the module window imports them.
    ReadModuleList(m, QStringLiteral(HA_BIN_DIR), QStringLiteral("MOD6000.QVX"));
    const FixtureList fixture = ReadFixtureList(kExampleHomeFixture);
    ImportPeer peer;
    peer.deviceList = [&fixture](const QString&, int port, int) {
        ImportPeer::ListReply reply;
        if (port == 2001) reply.text = fixture.devices;
        return reply;
    };
    ModuleImport run(m, QStringLiteral(HA_BIN_DIR), peer, {});
    run.startRun();
    run.CreateModulsfromCent(-1, 2001, false);

    struct Named {
        const char* address;
        const char* module;
        const char* object;
    };
    const Named names[] = {{"ZXH0000001:1", "Licht Wohnzimmer", "Licht_Wohnzimmer"},
                           {"ZXH0000002:1", "Dimmer Esstisch", "Dimmer_Esstisch"},
                           {"ZXH0000003:1", "Heizung Bad", "Temperatur_Bad"},
                           {"ZXH0000003:2", "Heizung Bad", "Ventil_Bad"},
                           {"ZXH0000003:3", "Heizung Bad", "Sollwert_Bad"},
                           {"ZXH0000004:1", "Haustuer", "Haustuer"}};
    for (const Named& n : names) {
        const PPSObj o = ChannelObject(m, QString::fromLatin1(n.address));
        if (!o) continue;
        RenameObject(m, *o, QString::fromLatin1(n.object));
        if (TPSModul* module = o->DeviceP ? o->DeviceP->ModulP.get() : nullptr) module->Bez = QString::fromLatin1(n.module);
    }
    const auto object = [&m](const char* name) {
        const TPSObj* o = m.ObjList.find(QString::fromLatin1(name));
        return o ? o->OwnP : PPSObj();
    };
    const PPSObj licht = object("Licht_Wohnzimmer");
    const PPSObj dimmer = object("Dimmer_Esstisch");
    const PPSObj temperatur = object("Temperatur_Bad");
    const PPSObj ventil = object("Ventil_Bad");
    const PPSObj sollwert = object("Sollwert_Bad");
    const PPSObj tuer = object("Haustuer");
    if (!licht || !dimmer || !temperatur || !ventil || !sollwert || !tuer) return;
    licht->ObjDescr = QStringLiteral("Deckenlicht");
    dimmer->ObjDescr = QStringLiteral("Esstisch");
    temperatur->ObjDescr = QStringLiteral("Temperatur");
    ventil->ObjDescr = QStringLiteral("Ventil");
    sollwert->ObjDescr = QStringLiteral("Sollwert");
    tuer->ObjDescr = QStringLiteral("Haustür");

    // The front door opening after dark switches the living-room light on; the light
    // goes off on workdays at 23:00; the presence simulation switches it in the evening.
    for (const char* line : {"-wenn Haustuer geöffnet dann", "-Licht_Wohnzimmer einschalten", "-endewenn"})
        tuer->AnwList.add(QString::fromUtf8(line));
    licht->timeTable().add(QStringLiteral("aus;Montag-Freitag;23:00:00;00:00:00"));
    // A macro of its own: good night, every night at 23:30.
    PPSObj night = CreateObj(m, QStringLiteral("Gute_Nacht"), true, true);
    night->ObjTyp = QStringLiteral("Makro");
    EvaluateObjectType(m, *night, night->ObjTyp, false); // as the object editor's type choice
    night->ObjDescr = QStringLiteral("Gute Nacht");
    for (const char* line : {"-Licht_Wohnzimmer ausschalten", "-Dimmer_Esstisch ausschalten"})
        night->AnwList.add(QString::fromUtf8(line));
    m.MakroTimeList.add(QStringLiteral("Täglich;23:30:00;Gute_Nacht"));
    m.AnwSimList.add(QStringLiteral("Täglich;Sonnenuntergang;22:00:00;Licht_Wohnzimmer;an;00:20:00;01:00:00"));
    CreateAnwSimObj(m);

    // One view per room, each on a light background.
    AddView(m, QStringLiteral("Wohnzimmer"), 0xE0F0F8);
    AddView(m, QStringLiteral("Bad"), 0xF8F0E0);
    AddView(m, QStringLiteral("Flur"), 0xE0F8E8);
    // The pictures at their own size (64 x 64), as the view editor places an unstretched picture.
    PlaceObject(m, licht, QStringLiteral("Wohnzimmer"), u'I', 40, 40, 64, 64, QStringLiteral("LAMPLARGEDOWN"));
    PlaceObject(m, dimmer, QStringLiteral("Wohnzimmer"), u' ', 200, 40);
    PlaceObject(m, temperatur, QStringLiteral("Bad"), u' ', 40, 40);
    PlaceObject(m, ventil, QStringLiteral("Bad"), u'G', 40, 160);
    PlaceObject(m, sollwert, QStringLiteral("Bad"), u'G', 280, 40); // a click sets it
    PlaceObject(m, tuer, QStringLiteral("Flur"), u'I', 40, 40, 64, 64, QStringLiteral("DOORWINSEN"));
    if (TPSObj* clock = m.ObjList.find(QStringLiteral("Uhr"))) PlaceObject(m, clock->OwnP, QStringLiteral("Flur"), u' ', 200, 40);

    auto* user = new TUserData; // owned by the list
    user->Username = kExampleUser;
    user->Passw = kExamplePassword;
    user->Views = ComposeUserViews({{QStringLiteral("Wohnzimmer"), true}, {QStringLiteral("Bad"), true},
                                    {QStringLiteral("Flur"), true}});
    m.UserList.add(user->Username, user);
    m.ProjectChanged = true;
}

} // namespace RunTest

} // namespace quintor
