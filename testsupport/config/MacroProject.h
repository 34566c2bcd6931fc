// A small project with one object of each kind the macro editors offer.
#pragma once

#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

using namespace Qt::StringLiterals;

namespace macrotest {

// Sets kind, type name and value code on a freshly created object. With the default empty typInfo
// the type name is still set on the object, but nothing is added to the model's type list. maxVal
// and StartVal are left to the caller, who sets them through the returned reference.
inline TPSObj& AddObject(ProjectModel& m, const QString& name, QChar art, const QString& type, int valCode,
                         const QString& typInfo = {}) {
    PPSObj cell = CreateObj(m, name, true, false);
    TPSObj& o = *cell;
    o.ObjArt = art;
    o.ObjTyp = type;
    o.ValCode = valCode;
    o.TypInfo = typInfo;
    // One entry per type name, and the first text stays: Lampe comes after Licht with the same
    // type "Licht", so it adds no second entry. Different text under a known name would reach only
    // that object's own TypInfo.
    if (!typInfo.isEmpty() && !m.TypDefList.contains(type))
        m.TypDefList.add(type, new TStrObj(typInfo, ArtUserDefined));
    return o;
}

// Licht (switch), Lampe (switch), Rollo (drive 1300), Tuer (lock 1190), Modus
// (state object), Temperatur (plain number), Dimmer (0..100), Thermostat
// (set point), Meldung (text), Anzeige (711), and the macros Abend and Licht_aus.
inline void FillMacroProject(ProjectModel& m) {
    m.InitGlobalDefs();
    m.ProgramVersion = u"4.1"_s;
    TPSObj& licht = AddObject(m, u"Licht"_s, u'U', u"Licht"_s, 2, u"Licht;1Z:aus;2Z:an;MAX=2"_s);
    // AddObject does not parse the type text, so its MAX=2 is repeated here by hand; change both
    // together, and keep StartVal one of the listed state names.
    licht.maxVal = 2;
    licht.StartVal = u"aus"_s;
    TPSObj& lampe = AddObject(m, u"Lampe"_s, u'U', u"Licht"_s, 2, u"Licht;1Z:aus;2Z:an;MAX=2"_s);
    lampe.maxVal = 2;
    lampe.StartVal = u"aus"_s;
    TPSObj& rollo =
        AddObject(m, u"Rollo"_s, u'U', u"Rolllade"_s, 6, u"Rolllade;1Z:offen;2Z:halb offen;3Z:zu;MAX=3"_s);
    rollo.DevCode = 1300;
    rollo.maxVal = 3;
    rollo.StartVal = u"offen"_s;
    TPSObj& tuer = AddObject(m, u"Tuer"_s, u'U', u"Keymatic"_s, 5,
                             u"Keymatic;1Z:entriegelt;2Z:verriegelt;3Z:offen;MAX=3"_s);
    tuer.DevCode = 1190;
    tuer.maxVal = 3;
    tuer.StartVal = u"verriegelt"_s;
    TPSObj& modus =
        AddObject(m, u"Modus"_s, u'U', u"Modus"_s, 3, u"Modus;1Z:Auto;2Z:Manuell;3Z:Urlaub;MAX=3"_s);
    modus.maxVal = 3;
    modus.StartVal = u"Auto"_s;
    TPSObj& temp = AddObject(m, u"Temperatur"_s, u'N', u"Zahl"_s, 50);
    temp.StartVal = u"20,0"_s;
    TPSObj& dimmer = AddObject(m, u"Dimmer"_s, u'N', u"Dimmer"_s, 40);
    // No type text is passed for this object, so the upper limit is stated only here.
    dimmer.maxVal = 100;
    dimmer.StartVal = u"0"_s;
    TPSObj& thermo = AddObject(m, u"Thermostat"_s, u'N', u"Raumthermostat"_s, 10000);
    thermo.StartVal = u"21,0"_s;
    TPSObj& meldung = AddObject(m, u"Meldung"_s, u'S', u"Text"_s, 0);
    meldung.StartVal = u"leer"_s;
    TPSObj& anzeige = AddObject(m, u"Anzeige"_s, u'N', u"Zahl"_s, 711);
    anzeige.StartVal = u"0"_s;
    // The macros need no further fields here, so the returned references are dropped.
    AddObject(m, u"Abend"_s, u'M', u"Makro"_s, 0);
    AddObject(m, u"Licht_aus"_s, u'M', u"Makro"_s, 0);
}

} // namespace macrotest

} // namespace quintor
