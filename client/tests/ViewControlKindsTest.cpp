// Every display control kind in a view window, once with its layout and once in
// the all-objects arrangement (the default looks), each grabbed as a picture.

#include "client/LumaraShowF.h"
#include "client/model/ObjectDefinitions.h"
#include "client/tests/e2e/ClientE2eFixture.h"

#include <QTest>

namespace lumara {

namespace {

using ClientE2e::Shoot;

// Turns a table of control kinds into the text of an object definitions reply, reads that into a
// model and opens a view window on it. Records writes the reply with or without layout parts,
// Model keeps the data the window works on, and the test runs both forms, checks that each object
// got a control, shows its value and takes a picture. A new kind needs just a row in the table,
// since the counts and positions follow from it.
struct KindObject {
    char letter;      // the control the view shows it with
    const char* head; // name&description&kind&format&value code&device code
    const char* values;  // value type&values
    const char* layout;  // the representation's keys after "<name>;<letter>;0;"
};

// One object per control kind (the thermostat letter twice: room and radiator).
const KindObject kObjects[] = {
    {'P', "Txt&Text&N&1&0&0", "3&42", "NF=0;PC=12632256;BI=1;BO=2;BW=2;OW=3;HN=Arial;HS=10;HC=255;VC=32768"},
    {'Q', "Sta&Zustand&U&0&0&0", "2&1", "UF=2;CL=255"},
    {'I', "Bil&Bild&U&0&0&0", "2&1", "UF=3;ST=1;SI=1B:Paus.png~2B:Pan.png"},
    {'B', "Kno&Knopf&B&0&0&0", "2&0", "PC=65535;HN=Arial;HS=12;HY=1;HC=128"},
    {'C', "Far&Farbe&U&0&0&1400", "2&1", "CL=65280"},
    {'G', "Gau&Anzeige&N&1&0&0", "4&33.5", "NF=1;GD=1;VF=1;CL=16711680;CH=255;SV=30"},
    {'R', "Sch&Schieber&N&0&0&0", "3&25", "NF=2;ST=1"},
    {'D', "Dim&Dimmer&N&0&0&1250", "3&1%60", "NF=3;NH=1"},
    {'X', "Reg&Regler&N&1&0&10010", "4&21.5%45%20.5", "NF=3;ST=1"},
    {'X', "Fht&Heizung&N&1&0&10020", "4&21.0%19.5%0%1%0", "NF=3"},
    {'J', "Jal&Jalousie&N&0&0&1301", "3&30%40", "NV=1"},
};

// Places the records in four columns, 170 apart across and 130 down, so the 160 x 120 controls
// keep a gap of 10. Object 5 lands in column 1 of row 1, at left 180 and top 140.
QString Records(bool withLayout) {
    QString reply;
    int i = 0;
    for (const KindObject& o : kObjects) {
        const int left = 10 + (i % 4) * 170, top = 10 + (i / 4) * 130;
        // The values go in with the last arg call. A text such as 1%60 contains a percent sign
        // followed by digits, which a further call would take for a place marker and overwrite.
        reply += QStringLiteral("[%1&%2&0&1&0;0&%3&TI=[1Z:aus;2Z:an]&MI=0&MA=100")
                     .arg(i)
                     .arg(QLatin1String(o.head))
                     .arg(QLatin1String(o.values));
        // The name F plus the number appears in both parts and ties the position to its
        // representation. Without these parts the window has to choose control and place itself.
        if (withLayout)
            reply += QStringLiteral("&PL=[A;F%1;%2;%3;160;120]&VI=[F%1;%4;0;%5]")
                         .arg(i)
                         .arg(left)
                         .arg(top)
                         .arg(QChar::fromLatin1(o.letter))
                         .arg(QLatin1String(o.layout));
        reply += u']';
        ++i;
    }
    return reply;
}

// The window's context points at objects and config in here, so a Model has to outlive the windows
// it returns; the test declares it first for that reason.
struct Model {
    PSObjList objects;
    TConfig config;
    TViewInfo view;

    std::unique_ptr<TLumaraShowF> window(bool allObjects) {
        view.Name = allObjects ? QStringLiteral("*ALL1") : QStringLiteral("A");
        view.Mode = allObjects ? 8 : 0;
        view.Left = 10;
        view.Top = 10;
        view.Width = 720;
        view.Height = 420;
        config.AutoWidth = 720;
        config.AutoHeight = 420;
        const QString name = allObjects ? QStringLiteral("ALL") : QStringLiteral("A");
        const ObjectDefinitionsResult r = ReadObjectDefinitions(objects, name + u'=' + Records(!allObjects) + u']',
                                                                name, allObjects ? 2 : 1, allObjects ? -1 : 0);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a window.
        EXPECT_TRUE(r.ok);
        ViewContext context;
        context.objects = &objects;
        context.config = &config;
        auto w = std::make_unique<TLumaraShowF>(context);
        w->InitView(0, allObjects ? 1 : 0, view, allObjects ? QStringLiteral("Alle Objekte") : view.Name, true);
        w->show();
        return w;
    }
};

TEST(TLumaraShowF, EveryControlKindShowsWithItsLayoutAndWithTheDefaultLook) {
    // Each round gets a fresh Model, so no layout read in the first round can leak into the
    // default looks of the second.
    for (const bool allObjects : {false, true}) {
        Model m;
        auto w = m.window(allObjects);
        ASSERT_EQ(m.objects.size(), std::size(kObjects));
        for (std::size_t i = 0; i < m.objects.size(); ++i) {
            TPSObj& obj = *m.objects[i];
            ASSERT_NE(w->control(obj.ObjIdx), nullptr) << obj.ObjNam.toStdString() << " all " << allObjects;
            w->ShowObj(obj);
        }
        // Lets the event loop run briefly so that pending paints are done before the picture is
        // taken.
        QTest::qWait(20);
        EXPECT_TRUE(Shoot(*w, allObjects ? QStringLiteral("lumara-kinds-all") : QStringLiteral("lumara-kinds-layout")));
    }
}

} // namespace

} // namespace lumara
