// A project that uses every line of the project file.
#pragma once

#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

using namespace Qt::StringLiterals;

// Fills a model and the program settings with fixed values, so that a save and a load have
// something to compare in most parts of the project file. It adds to what is already there and
// clears nothing, so it expects an empty model. Gateways, types, groups and views come first, then
// the module and its device, then the objects, and settings and mail last. Most links between them
// are names held as text, but device, lamp and clock are tied by pointers and must exist before
// they are tied. Tests compare some of these values literally, so a change here can break them.
inline void FillFullProject(ProjectModel& m, ProgramSettings& s) {
    m.ProgramVersion = u"4.1"_s;
    TEinstData& e = m.EinstData;
    e.IPCentr = u"192.168.0.10"_s;
    e.IPDravx = u"127.0.0.1"_s;
    e.SaveExeFile = true;
    e.RequestLimitStart = 7;
    e.NoHdwRequest = true;
    e.SMSCode = u"SMS1"_s;
    e.VPNToken = u"tok"_s;
    e.VPNSubdomain = u"sub"_s;
    e.VPNServer = u"vpn.example"_s;
    // The semicolon belongs to the password, although lines such as HIF= use that sign between
    // their fields.
    e.AppUserPassw = u"app;pw"_s;
    e.HeatProfs = u"P1|P2"_s;
    e.CentPathHistory = u"/hist"_s;
    e.CentPathWritefile = u"/write"_s;
    e.Feiertage = u"01.01.;25.12."_s;
    e.FreieTage = u"24.12."_s;
    e.ShowPassw = true;
    // Passwords are held hashed; fixed salts keep the file's bytes the same.
    e.ProjPassw = u"$pbkdf2-sha256$1000$2122232425262728292a2b2c2d2e2f30$"
                  u"47f3c9f4e734254da2bb462cd5dfdeb99247f435ef16fb6673696bd06b331f6e"_s; // "geheim"
    // Each text holds the scheme, the round count, the salt and the hash between dollar signs. The
    // hash depends on the other parts, so changing a salt or the count means computing it again.
    e.PW = {u"$pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
            u"3a35ddf2555f50309eac6c5b1f88fb1c4a520a34882c045e8bdde2d60003582e"_s, // "master"
            u"$pbkdf2-sha256$1000$0102030405060708090a0b0c0d0e0f10$"
            u"b3c6d6f00e2740115f46386148f510256e4a25edd4ab873b5075ec9a4175693e"_s, // "b"
            u""_s,
            u"$pbkdf2-sha256$1000$1112131415161718191a1b1c1d1e1f20$"
            u"7c26890f8157539c07c87fdc07f4310060892d4ec1e63d9d3eae81ca1fac2942"_s}; // "d"
    e.PWCode = {1, 2, 3, 4};
    // None of the names in this block belongs to an object created below, so they test plain
    // storage and not a lookup.
    m.ProjectData.SabotageMacro = u"Sab"_s;
    m.ProjectData.LowBatMacro = u"Bat"_s;
    m.ProjectData.ComErrMacro = u"Com"_s;
    m.ProjectData.GeneralErrMacro = u"Gen"_s;
    m.ProjectData.HistoryLevelObj = u"HObj"_s;
    m.ProjectData.SysLogSwitch = u"SL"_s;
    m.ProjectData.MainSwitchHeating = u"Heiz"_s;
    m.ProjectData.MainSwitchCooling = u"Kuehl"_s;
    m.ProjectData.HistoryLevel = 1;
    m.ProjectData.SysLog = true;
    m.ProjectData.UseSQLiteHist = true;
    m.ProjectData.SQLiteIPAddr = u"10.0.0.2"_s;

    // Module and device below refer to this gateway by the text GW1, not by pointer.
    // ProjectModeTest looks for its saved line with exactly these values, so both must change
    // together.
    auto* hif = new THdwInterface;
    hif->Name = u"GW1"_s;
    hif->IType = 10;
    hif->IPAdr = u"10.0.0.5"_s;
    hif->IPPort = 2001;
    hif->SysID = 6000;
    hif->HdwAddr = u"AB"_s;
    m.HdwInterfList.add(hif->Name, hif);
    // The name takes the number behind the constant, not the constant's own name: 2000 gives
    // FHZ2000 at COM1, 2001 gives FHZ2001 at COM2. ProjectModeTest expects these names.
    for (int type : {ITypeFHZ2000, ITypeFHZ1000, ITypeFHZ1300}) {
        auto* f = new THdwInterface;
        f->Name = u"FHZ"_s + QString::number(type);
        f->IType = type;
        f->HdwAddr = u"COM"_s + QString::number(type - 1999);
        m.FHZInterfList.add(f->Name, f);
    }
    // The umlaut shows whether text outside ASCII survives the file's encoding. The last field
    // lists both views created below, parted by a comma.
    auto* user = new TUserData{u"anna"_s, u"pässwort"_s, u"Haus,Garten"_s};
    m.UserList.add(user->Username, user);
    m.GroupList.add(u"Licht"_s);
    m.GroupList.add(u"Heizung"_s);

    // The first field repeats the list key. A shared digit ties fields together, so 1Z:aus goes
    // with 1V:B0. One type is built in and the other user defined, which covers both kinds.
    m.TypDefList.add(u"Licht"_s, new TStrObj(u"Licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s, ArtBuiltIn));
    m.TypDefList.add(u"Modus"_s, new TStrObj(u"Modus;1Z:Tag;2Z:Nacht;3Z:Urlaub"_s, ArtUserDefined));
    m.TypPictList.add(u"Modus"_s, new TStrObj(u"Modus;1B:A;2B:B;3B:C"_s, ArtUserDefined));

    auto* view = new TViewInfo;
    view->Name = u"Haus"_s;
    view->Top = 1, view->Left = 2, view->Width = 800, view->Height = 600;
    view->BitmapNam = u"haus.bmp"_s;
    view->StdDir = 1;
    // Three different bytes make a swapped colour order visible, which the plain white of the
    // second view could not.
    view->BKColor = 0x102030;
    // The list part has to be allocated before its fields are set. The second view gets none, so
    // both cases occur.
    view->ListInfoViewP = std::make_unique<TListViewInfo>();
    view->ListInfoViewP->ColsWidth = u"100;200"_s;
    view->ListInfoViewP->Headlines = u"Name;Wert"_s;
    view->ListInfoViewP->ObjectList.add(u"O;Lampe"_s);
    view->ListInfoViewP->ObjectList.add(u"G;Licht"_s);
    m.ViewList.add(view->Name, view);
    auto* garden = new TViewInfo;
    garden->Name = u"Garten"_s;
    garden->BKColor = 0xFFFFFF;
    m.ViewList.add(garden->Name, garden);

    // A module with a bound channel and an unbound one.
    PPSModul mod = CreateModule(m, u"_1A2B"_s);
    mod->Bez = u"Schaltaktor"_s;
    mod->ModTyp = u"HM-LC"_s;
    mod->ResName = u"RES"_s;
    mod->CntDev = 2;
    // Above 2147483647, so it fits 32 bits only when unsigned; read as signed it would turn into
    // -294967296. DevID below tests the same for the device.
    mod->ModID = 4000000000u;
    mod->EditPgm = u"3"_s;
    mod->ModIDStr = u"0x1"_s;
    mod->AktModus = 1;
    mod->SysID = 6000;
    mod->HdwInterf = u"GW1"_s;
    mod->AdrS = u"1A2B"_s;
    mod->IPAdr = u"10.1.1.1"_s;
    mod->IPPort = 80;
    mod->ZInfo = 5;
    mod->SerNo = u"SN1"_s;
    PDevice dev = AddDevice(m, mod, u"1A2B:1"_s);
    dev->HdwTyp = 3, dev->FormatMsg = 1, dev->FormatData = 2;
    dev->CreateSource = u'M';
    dev->TypeCode = u"SWITCH"_s;
    dev->Method = u"set"_s;
    dev->ValueType = u"BOOL"_s;
    dev->MultiMode = u"1"_s;
    dev->ValueName = u"STATE"_s;
    dev->DevID = 3000000000u;
    dev->DevCode = 42;
    dev->Location = u"Flur"_s;
    dev->ZInfo = u"zi"_s;
    // The count is set by hand and has to match the number of values in IData.
    dev->IDataCount = 2;
    dev->IData = {7, -8};
    dev->SysID = 6000;
    dev->ExtHdwInfo = u"ext"_s;
    dev->BusTyp = 1, dev->AdrTyp = 2;
    dev->Adr.AAdr = 3, dev->Adr.LeitgNr = 4;
    dev->Adr.Adr = {1, 0, 255, 9};
    dev->HdwInterf = u"GW1"_s;
    dev->AdrS = u"1A2B:1"_s;
    dev->AdrSOutput = u"1A2B:2"_s;
    dev->IPAddr = u"10.1.1.2"_s;
    dev->IPPort = 81;
    dev->HdwPoss = u"A;B"_s;
    dev->HdwDetail = u'X';
    dev->OrdNo = 2;

    PPSObj lamp = CreateObj(m, u"Lampe"_s, false, false);
    // The lamp is created before the clock but has the higher number, so creation order and OrdNo
    // differ.
    lamp->OrdNo = 2;
    lamp->ObjDescr = u"Lampe Flur"_s;
    lamp->VUnit = u"%"_s;
    lamp->TypeCode = u"SWITCH"_s;
    lamp->Location = u"Flur"_s;
    lamp->RoomCode = u"R1"_s;
    lamp->ObjArt = u'U';
    lamp->TypInfo = u"Licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s;
    lamp->TypInfoB = u"Licht;1B:X;2B:Y"_s;
    lamp->ObjTyp = u"Licht"_s;
    lamp->StartVal = u"an"_s;
    lamp->ExecEvent = 3;
    lamp->VoiceComand = u"Licht an"_s;
    lamp->EditPgm = 1;
    lamp->ObjUserID = 9;
    lamp->HdwConfirm = 1;
    lamp->ValCode = 2;
    lamp->DevCode = 7;
    lamp->StatusCheck = lamp->SendAssign = lamp->VoiceControl = lamp->Unvisible = true;
    lamp->NotActive = lamp->DoBeep = lamp->History = lamp->EditChanged = true;
    lamp->AllVal = 2.5;
    lamp->BitInfos = 6;
    lamp->minVal = -3;
    lamp->HdwTyp = 3;
    lamp->HdwKind = 1;
    lamp->ExecTime = 60;
    lamp->ExtInfo = u"extra"_s;
    // The middle line is a single blank, which a reader that trims or skips blank lines would
    // lose.
    lamp->AnwList.add(u"-WENN Lampe = an"_s);
    lamp->AnwList.add(u" "_s);
    lamp->AnwList.add(u"-DANN Schalter = aus"_s);
    // Fields are name, type and value. The value may be a state of a defined type, a number with a
    // decimal comma, or missing as in v5 to v7; the type of v8 is deliberately no real one.
    lamp->VarList.add(u"v1;Licht;an;"_s);
    lamp->VarList.add(u"v2;Zahl;1,5;"_s);
    lamp->VarList.add(u"v3;Zahl;7;"_s);
    lamp->VarList.add(u"v4;Zeichen;abc;"_s);
    lamp->VarList.add(u"v5;Uhr;;"_s);
    lamp->VarList.add(u"v6;Datum;;"_s);
    lamp->VarList.add(u"v7;Zeit;;"_s);
    lamp->VarList.add(u"v8;Unbekannt;x;"_s);
    // Semicolons part the entries, and an ampersand ends each field within them, the last one
    // included.
    lamp->SysVars = u"Zeittabelle&4&1&0&1&;Dimmer&2&"_s;
    lamp->Groups.add(u"Licht"_s);
    // TimeTabList is null in a fresh TPSObj, so entries go in through timeTable() and not through
    // the pointer.
    lamp->timeTable().add(u"an;Montag-Freitag;07:00;00:30"_s);
    lamp->timeTable().add(u"aus;Täglich;Sonnenuntergang;0"_s);
    lamp->Note.add(u"Notiz 1"_s);
    lamp->Note.add(u"Notiz 2"_s);
    // Names the view Haus and the form Q1 as text, which is why the form may be added afterwards.
    lamp->Plan.push_back(TPlan{u"Haus"_s, u"Q1"_s, 10, 20, 64, 32});
    TVisuForm q;
    q.VisuName = u"Q1"_s;
    q.VisuType = u'Q';
    q.NoInput = true;
    q.OutForm = 1, q.ScreenInputKind = 2;
    q.NoHeadline = true, q.Panel.Border = true, q.Panel.Color = 0xABCDEF;
    q.Panel.BevelInnerIdx = 1, q.Panel.BevelOuterIdx = 2, q.Panel.BevelWidth = 3, q.Panel.BorderWidth = 4;
    q.BarColor = 255;
    q.FontHead = TFontInfo{u"Arial"_s, 10, 0, 1};
    q.FontVal = TFontInfo{u"Tahoma"_s, 12, 255, 2};
    // push_back stores a copy, so a field set on q after this line would not reach the lamp.
    lamp->VisuForm.push_back(q);
    TVisuForm i;
    i.VisuName = u"I1"_s;
    i.VisuType = u'I';
    i.Stretch = true;
    i.TypInfoB = u"Licht;1B:X"_s;
    lamp->VisuForm.push_back(i);
    // The binding needs both pointers; with only one set, device and object would disagree about
    // it.
    dev->ObjP = lamp;
    lamp->DeviceP = dev;

    PPSObj clock = CreateObj(m, u"Uhr"_s, false, false);
    clock->OrdNo = 1;
    clock->ObjArt = u'S';
    clock->ObjTyp = u"Uhr"_s;
    clock->InternObj = InternClock;
    // The opposite of the default, so that a lost value shows after loading.
    clock->Used = false;
    clock->MainP = lamp;
    TVisuForm p;
    p.VisuName = u"P1"_s;
    p.VisuType = u'P';
    p.PanelChars = 20, p.PanelRows = 2;
    clock->VisuForm.push_back(p);

    PPSObj temp = CreateObj(m, u"Temperatur"_s, false, false);
    temp->OrdNo = 3;
    temp->ObjArt = u'N';
    temp->ObjTyp = u"Zahl"_s;
    // The trailing zero would vanish if the text were turned into a number and back.
    temp->StartVal = u"12,50"_s;
    temp->maxVal = 40;
    temp->ValCode = 41000;
    temp->timeTable().add(u"Stufe 3;Samstag;Sonnenaufgang;01:00"_s);
    TVisuForm g;
    g.VisuName = u"G1"_s;
    g.VisuType = u'G';
    g.GgeDir = 1, g.BarColorHigh = 200, g.BarColorSwitchVal = 30, g.NoValue = true;
    g.OutKindNumIdx = 1, g.OutValIdx = 2;
    temp->VisuForm.push_back(g);
    TVisuForm r;
    r.VisuName = u"R1"_s;
    r.VisuType = u'R';
    r.GgeDir = 2, r.Stretch = true;
    temp->VisuForm.push_back(r);

    PPSObj button = CreateObj(m, u"Taste"_s, false, false);
    button->OrdNo = 4;
    button->ObjArt = u'B';
    TVisuForm b;
    b.VisuName = u"B1"_s;
    b.VisuType = u'B';
    b.Stretch = true;
    button->VisuForm.push_back(b);

    PPSObj sim = CreateObj(m, u"Anwesenheitssimulation"_s, false, false);
    sim->OrdNo = 5;
    sim->InternObj = InternPresenceSwitch;
    // The model keeps its own pointer to this object besides the entry in ObjList.
    m.AnwSimObj = sim;

    m.UsrBMPList.add(u"eigen"_s, new TStrObj(u"1;eigen;pic.bmp"_s, 0));
    // The three entries differ on purpose: all fields filled, then some left empty, then an object
    // name, Fehlt, that this project does not have.
    m.AnwSimList.add(u"Täglich;18:00;SONNENUNTERGANG;Lampe;an;00:10;00:20"_s);
    m.AnwSimList.add(u"Montag;08:00;;Temperatur;21;0;"_s);
    m.AnwSimList.add(u"Montag;08:00;;Fehlt;1;0;"_s);
    m.MakroTimeList.add(u"Sonntag;Sonnenaufgang;Lampe"_s);
    m.MakroTimeList.add(u"Täglich;12:30;Taste"_s);
    m.DebugEntries = {u"Lampe"_s, u"Temperatur"_s};

    s.GeoPlace = u"Berlin"_s;
    s.GeoLongitude = 13.4;
    s.GeoLatitude = 52.5;
    s.SunriseOffset = 10;
    s.SunsetOffset = -5;
    // The four limits use different forms: with seconds, without them, and one with blanks in
    // place of the digits.
    s.SunriseEarliest = u"06:00:00"_s;
    s.SunriseLatest = u"  :  :  "_s;
    s.SunsetEarliest = u"17:30"_s;
    s.SunsetLatest = u"22:00:00"_s;

    TMailData& d = m.MailData;
    d.SMTPServer = u"smtp.example"_s;
    d.UserName = u"mailer"_s;
    d.Password = u"pop"_s;
    d.SMTPServerPort = 587;
    d.SSLIdx = 2;
    d.SMTPKonto = u"konto"_s;
    d.SMTPPassw = u"smtppw"_s;
    d.MyMailAdress = u"haus@example"_s;
    d.CheckSendAdr = u"check@example"_s;
}

} // namespace quintor
