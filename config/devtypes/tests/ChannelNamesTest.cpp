/*
 * Checks how UniqueObjName rewrites a proposed name in place until it is valid and unused, against
 * a model that already holds some objects and devices.
 */
#include "config/devtypes/ChannelNames.h"

#include "config/model/ObjectOperations.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

TEST(ChannelNames, UniqueObjNameMakesValidUnusedNames) {
    ProjectModel m;
    CreateObj(m, u"Unbenannt"_s, true, false);
    CreateObj(m, u"A1_2"_s, true, false);
    const PPSModul mod = CreateModule(m, u"M"_s);
    AddDevice(m, mod, u"Kanal"_s);
    AddDevice(m, mod, u"Kanal002"_s);
    struct Case {
        QString in, out;
    };
    // "1:2" becomes "A1_2", which is taken, hence "A1_2002". "kanal" ends as "kanal003" because
    // the devices "Kanal" and "Kanal002" count regardless of case.
    const Case cases[] = {
        {QString(), u"Unbenannt002"_s},   {u"x"_s, u"Unbenannt002"_s},     {u"a b:c-d"_s, u"a_b_c_d"_s},
        {u"Zähler€"_s, u"ZählerX"_s},     {u"1:2"_s, u"A1_2002"_s},        {u"7 Tage"_s, u"A7_Tage"_s},
        {u"kanal"_s, u"kanal003"_s},      {u"Frei"_s, u"Frei"_s},
    };
    for (const Case& c : cases) {
        QString name = c.in;
        UniqueObjName(m, name);
        EXPECT_EQ(name, c.out) << c.in.toStdString();
    }
}

} // namespace quintor
