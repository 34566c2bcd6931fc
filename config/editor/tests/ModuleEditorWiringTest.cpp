// The module window's "&Bearbeiten" in the running program: a HomeMatic actuator
// module opens "Aktoren HomeMatic" on all its channels, a composite module's
// actuator button opens it on the composite's channel range; the device editors
// share the program's once-a-run gateway warning.
#include "config/editor/tests/ProgramFixture.h"

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/EditorDispatch.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace quintor {

namespace {

class ModuleEditorWiringTest : public ProgramFixture {
protected:
    void TearDown() override {
        SetModalHook({});
        ProgramFixture::TearDown();
    }
    // A module of a type the catalogue lacks, opened by its own editor number.
    PPSModul addModule(const QString& name, int modId, const QString& editPgm, int count) {
        PPSModul module = CreateModule(model, name);
        module->ModID = std::uint32_t(modId);
        module->ModTyp = QStringLiteral("Testtyp");
        module->EditPgm = editPgm;
        module->CntDev = std::uint16_t(count);
        for (int i = 1; i <= count; ++i) {
            const QString objName = name + u'_' + QString::number(i);
            PPSObj obj = CreateObj(model, objName, true, false);
            PDevice dev = AddDevice(model, module, objName);
            dev->ObjP = obj;
            obj->DeviceP = dev;
            obj->TypInfo = QStringLiteral("1Z:aus;2Z:ein");
        }
        return module;
    }
};

TEST_F(ModuleEditorWiringTest, ActuatorModulesAndCompositeRangesOpenTheActorEditor) {
    script.expectMessage(); // the first-run hint
    start();
    PPSModul actor = addModule(QStringLiteral("Licht"), 6001, QStringLiteral("6001"), 2);
    PPSModul composite = addModule(QStringLiteral("Anzeige"), 6025, QStringLiteral("6301"), 4);
    QStringList opened;
    SetModalHook([&](QDialog& dialog) {
        QString seen = dialog.windowTitle();
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("ObjNamEdt")))
            seen += u' ' + name->text() + u' ' +
                    QString::number(dialog.findChild<QSpinBox*>(QStringLiteral("AktChannelSE"))->maximum());
        opened << seen;
        // The composite shell: its actuator button opens the editor on its range.
        if (auto* actorButton = dialog.findChild<QPushButton*>(QStringLiteral("AktorBt"))) actorButton->click();
        return int(QDialog::Rejected);
    });
    for (const PPSModul& module : {actor, composite}) {
        const std::optional<ModuleEditorEntry> entry = moduleEditors().forModule(model, *module);
        ASSERT_TRUE(entry && entry->open);
        entry->open(module, main());
    }
    EXPECT_EQ(opened, QStringList({QStringLiteral("Aktoren HomeMatic Licht_1 2"), QStringLiteral("LED Status-Anzeige"),
                                   QStringLiteral("Aktoren HomeMatic Anzeige_3 2")}));
}

// The gateway warning comes once a program run, from whichever device editor's
// gateway field is entered first: the actuator, the key and the analog sensor
// editor do not each warn again.
TEST_F(ModuleEditorWiringTest, TheGatewayWarningComesOnceAProgramRun) {
    script.expectMessage(); // the first-run hint
    start();
    const PPSModul modules[] = {addModule(QStringLiteral("Taster"), 6401, QStringLiteral("6401"), 2),
                                addModule(QStringLiteral("Licht"), 6001, QStringLiteral("6001"), 2),
                                addModule(QStringLiteral("Wetter"), 6601, QStringLiteral("6601"), 1)};
    QStringList entered;
    const auto enterGateway = [&entered](QDialog& d) {
        auto* gateway = d.findChild<QComboBox*>(QStringLiteral("InterfCB"));
        ASSERT_NE(gateway, nullptr) << d.windowTitle().toStdString();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(gateway, &in);
        entered << d.windowTitle();
    };
    script.expect(enterGateway);
    script.expectMessage(); // the warning, from the first editor only
    script.expect(enterGateway);
    script.expect(enterGateway);
    for (const PPSModul& module : modules) {
        const std::optional<ModuleEditorEntry> entry = moduleEditors().forModule(model, *module);
        ASSERT_TRUE(entry && entry->open);
        entry->open(module, main());
    }
    EXPECT_EQ(entered,
              QStringList({QStringLiteral("Taster- und Binärsensoren"), QStringLiteral("Aktoren HomeMatic"),
                           QStringLiteral("Sensoren HomeMatic")}));
    ASSERT_EQ(script.messages.size(), 2) << script.messages.join(u'|').toStdString();
    EXPECT_TRUE(script.messages[1].startsWith(QStringLiteral("Achtung! Das Interface")));
}

} // namespace

} // namespace quintor
