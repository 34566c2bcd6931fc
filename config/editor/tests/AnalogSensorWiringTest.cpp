// The program opens the analog sensor editor for its editor numbers and for a
// module whose own editor text names it.

#include "config/editor/tests/ProgramFixture.h"

#include "config/hmanalog/TAnalogSensorF.h"
#include "config/model/ObjectOperations.h"
#include "config/modulelogic/EditorDispatch.h"
#include "testsupport/qt/WindowChild.h"


namespace quintor {

namespace {

using AnalogSensorWiring = ProgramFixture;

// Checks which editor the dispatch returns, first by bare number and then for a module built by
// hand, and runs the dialog it opens. The helper fills the model with a module that has one
// numeric object and one device per value name. The test then gives that module its editor text,
// has the dispatch resolve it and closes the window through a scripted click on OK.
PPSModul SensorModule(ProjectModel& model, const QString& name, std::uint32_t modId, const QStringList& valueNames) {
    PPSModul module = CreateModule(model, name);
    module->ModID = modId;
    module->ModTyp = QStringLiteral("Unbekannt");
    for (const QString& valueName : valueNames) {
        PPSObj obj = CreateObj(model, name + u'_' + valueName, true, false);
        obj->ObjArt = u'N';
        PDevice dev = AddDevice(model, module, obj->ObjNam);
        dev->ObjP = obj;
        obj->DeviceP = dev;
        dev->ValueName = valueName;
        dev->ValueType = valueName;
    }
    return module;
}

TEST_F(AnalogSensorWiring, EditorNumbersAndTheModulesOwnTextOpenIt) {
    script.expectMessage();
    start();
    for (int number : {6601, 6625, 6650, 6660}) {
        const auto entry = moduleEditors().forNumber(number);
        ASSERT_TRUE(entry && entry->open) << number;
        EXPECT_EQ(entry->caption, QStringLiteral("Sensoren HomeMatic"));
    }
    // As a bare number 6652 has no editor to open, while the same digits in a module's EditPgm
    // resolve to 6601 below.
    const auto none = moduleEditors().forNumber(6652);
    EXPECT_FALSE(none && none->open);

    // A type missing from the catalogue whose own text is "6652" opens the analog sensor editor.
    PPSModul module = SensorModule(model, QStringLiteral("Wetter"), 99999, {QStringLiteral("TEMPERATURE")});
    module->EditPgm = QStringLiteral("6652");
    int number = 0;
    const auto entry = moduleEditors().forModule(model, *module, &number);
    EXPECT_EQ(number, 6601);
    ASSERT_TRUE(entry && entry->open);
    QString caption;
    // Queued before the open call, which brings up the dialog. A failed ASSERT_NE leaves just this
    // lambda, so caption stays empty and the later comparison fails too.
    script.expect([&caption](QDialog& d) {
        auto* editor = qobject_cast<TAnalogSensorF*>(&d);
        ASSERT_NE(editor, nullptr) << d.windowTitle().toStdString();
        caption = editor->windowTitle();
        ClickChild(*editor, "OKBtn");
    });
    // Cleared so that a true value afterwards comes from the editor run.
    model.ProjectChanged = false;
    entry->open(module, main());
    EXPECT_EQ(caption, QStringLiteral("Sensoren HomeMatic"));
    EXPECT_TRUE(model.ProjectChanged);
}

} // namespace

} // namespace quintor
