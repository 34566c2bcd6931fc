/*
 * Ties each system role to a caption, to the project field that stores the chosen object's name,
 * and to a test of which objects qualify. SpecialObjectChoices runs that test over the object
 * list, and a choice is stored through the reference from SpecialRoleField. A new role needs a
 * case in all three switches.
 */
#include "config/model/SpecialObjects.h"

namespace quintor {

QString SpecialRoleCaption(SpecialRole role) {
    switch (role) {
    case SpecialRole::Sabotage: return QStringLiteral("Objekt für Sabotagemeldungen");
    case SpecialRole::LowBattery: return QStringLiteral("Objekt für Batteriemeldungen");
    case SpecialRole::ConnectionError: return QStringLiteral("Objekt für Verbindungsfehler");
    case SpecialRole::GeneralError: return QStringLiteral("Allgemeines Fehlerobjekt");
    case SpecialRole::HistoryLevel: return QStringLiteral("Level für History");
    case SpecialRole::SysLogSwitch: return QStringLiteral("Einstellung für Systemlog");
    case SpecialRole::MainSwitchHeating: return QStringLiteral("Hauptschalter für Heizen");
    case SpecialRole::MainSwitchCooling: return QStringLiteral("Hauptschalter für Kühlen");
    }
    return {};
}

// The reference points into p, so writing to it changes the project data, and it must not outlive
// p.
QString& SpecialRoleField(TProjectData& p, SpecialRole role) {
    switch (role) {
    case SpecialRole::Sabotage: return p.SabotageMacro;
    case SpecialRole::LowBattery: return p.LowBatMacro;
    case SpecialRole::ConnectionError: return p.ComErrMacro;
    case SpecialRole::GeneralError: return p.GeneralErrMacro;
    case SpecialRole::HistoryLevel: return p.HistoryLevelObj;
    case SpecialRole::SysLogSwitch: return p.SysLogSwitch;
    case SpecialRole::MainSwitchHeating: return p.MainSwitchHeating;
    // Leaves the switch so that the final return serves this role and every path yields a valid
    // reference.
    case SpecialRole::MainSwitchCooling: break;
    }
    return p.MainSwitchCooling;
}

namespace {
bool offered(const TPSObj& o, SpecialRole role) {
    switch (role) {
    case SpecialRole::Sabotage:
    case SpecialRole::LowBattery:
    case SpecialRole::ConnectionError:
    case SpecialRole::GeneralError: return o.ObjArt == u'S';
    case SpecialRole::HistoryLevel: return o.ObjArt == u'N' && o.Format == 0 && o.DevCode == 0;
    case SpecialRole::SysLogSwitch:
        // The start value of an 'N' object may have at most one character: "5" passes, "10" does
        // not.
        return o.HdwTyp == 0 && ((o.ObjArt == u'U' && (o.ValCode == 2 || o.ValCode == 3)) ||
                                 (o.ObjArt == u'N' && o.StartVal.size() < 2));
    case SpecialRole::MainSwitchHeating:
    case SpecialRole::MainSwitchCooling:
        // A ";3Z:" in the type text marks a third state, so only objects without one qualify. The
        // leading ';' keeps "13Z:" from matching.
        return o.ObjArt == u'U' && o.ValCode == 2 && o.HdwTyp != 1 && !o.TypInfo.contains(u";3Z:");
    }
    return false;
}
} // namespace

QStringList SpecialObjectChoices(const ProjectModel& m, SpecialRole role) {
    QStringList names;
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (const TPSObj* o = m.ObjList.object(i); o && !(o->InternObj & 2) && offered(*o, role))
            names.append(o->ObjNam);
    return names;
}

} // namespace quintor
