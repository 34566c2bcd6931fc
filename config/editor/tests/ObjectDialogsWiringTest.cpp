// The program opens the object dialogs from the settings window.

#include "config/editor/tests/ProgramFixture.h"

#include "config/macro/MacroLines.h"
#include "config/model/ObjectOperations.h"
#include "config/objedit/MakroPage.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "testsupport/windows/MakroPageControls.h"
#include "config/objedit/RelObjF.h"
#include "config/settings/EinstellF.h"
#include "testsupport/windows/EinstellFControls.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace quintor {

namespace {

using ObjectDialogsWiring = ProgramFixture;

TEST_F(ObjectDialogsWiring, NewCopyReferencesAndObjectEditorAreSetAndTheirCommandsEnabled) {
    // Queued ahead of start(), because the first-run hint comes up during the start-up.
    script.expectMessage();
    start();
    const EditorHooks& hooks = main()->hooks();
    EXPECT_TRUE(hooks.newObject);
    EXPECT_TRUE(hooks.copyObject);
    EXPECT_TRUE(hooks.showReferences);
    EXPECT_TRUE(hooks.openObjectEditor);
    TEinstellF* settingsWindow = program->EinstellF.get();
    CreateObj(model, QStringLiteral("Licht_Flur"), true, false);
    settingsWindow->FillObjLb();
    // The row is selected after the list is filled and before UpdateButtons, so the buttons are
    // judged with an object chosen.
    EinstellFControls(*settingsWindow).ObjLB->setCurrentRow(0);
    settingsWindow->UpdateButtons();
    for (QPushButton* b : {EinstellFControls(*settingsWindow).NewObjBtn, EinstellFControls(*settingsWindow).CopyBt, EinstellFControls(*settingsWindow).RelObjBtn,
                          EinstellFControls(*settingsWindow).ObjBearbBtn})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

// "Makro bearbeiten" opens the object editor on its macro page; a double click on
// a listed reference opens it with that line selected, though menu statements
// stand before it in the macro.
TEST_F(ObjectDialogsWiring, MacroCommandsOpenTheObjectEditorAtTheMacroLine) {
    script.expectMessage();
    start();
    TEinstellF* settingsWindow = program->EinstellF.get();
    CreateObj(model, QStringLiteral("Licht_Flur"), true, false);
    const PPSObj evening = CreateObj(model, QStringLiteral("Abend"), true, false);
    // Kind and type are set by hand to make this object a macro, which has to happen before
    // FillMakroLb fills the list whose row 0 is edited below.
    evening->ObjArt = u'M';
    evening->ObjTyp = QStringLiteral("Makro");
    evening->AnwList.add(macrolines::menuLine(QStringLiteral("Licht_Flur ausschalten")));
    evening->AnwList.add(QStringLiteral("-// Abend"));
    evening->AnwList.add(QStringLiteral("-Licht_Flur einschalten"));
    settingsWindow->FillObjLb();
    settingsWindow->FillMakroLb();
    settingsWindow->show();

    script.expect([](QDialog& d) {
        auto* f = dynamic_cast<TObjDefF*>(&d);
        ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
        EXPECT_EQ(ObjDefFControls(*f).PageControl->currentWidget(), ObjDefFControls(*f).MakroPg);
        EXPECT_EQ(MakroPageControls(*ObjDefFControls(*f).macroPage()).AnwMBox->toPlainText(), QStringLiteral("// Abend\nLicht_Flur einschalten"));
    });
    EinstellFControls(*settingsWindow).MakroLB->setCurrentRow(0);
    EinstellFControls(*settingsWindow).EditMakroBtn->click();

    // Captures this because the handler queues further steps itself: each double click opens the
    // object editor from within the reference list, so its answer must be queued just before the
    // click.
    script.expect([this](QDialog& d) {
        auto* refs = dynamic_cast<TRelObjF*>(&d);
        ASSERT_NE(refs, nullptr) << d.windowTitle().toStdString();
        // Two of the three macro lines name Licht_Flur, the menu statement and the switching one;
        // the comment line does not.
        ASSERT_EQ(refs->findChild<QListWidget*>("RelObjLB")->count(), 2);
        script.expect([](QDialog& e) {
            auto* f = dynamic_cast<TObjDefF*>(&e);
            ASSERT_NE(f, nullptr) << e.windowTitle().toStdString();
            EXPECT_EQ(MakroPageControls(*ObjDefFControls(*f).macroPage()).AnwMBox->textCursor().selectedText(), QStringLiteral("Licht_Flur einschalten"));
        });
        // Item 1 is the switching statement, at index 2 of the macro but on the second line of the
        // shown text. An index taken over without allowing for the menu statement would select the
        // wrong place.
        emit refs->findChild<QListWidget*>("RelObjLB")->itemDoubleClicked(refs->findChild<QListWidget*>("RelObjLB")->item(1));
        // A menu statement: the macro page without a selection.
        script.expect([](QDialog& e) {
            auto* f = dynamic_cast<TObjDefF*>(&e);
            ASSERT_NE(f, nullptr) << e.windowTitle().toStdString();
            EXPECT_EQ(ObjDefFControls(*f).PageControl->currentWidget(), ObjDefFControls(*f).MakroPg);
            // The menu statement has no line in the text box, so there is nothing to select, yet
            // the macro page still comes to the front.
            EXPECT_FALSE(MakroPageControls(*ObjDefFControls(*f).macroPage()).AnwMBox->textCursor().hasSelection());
        });
        emit refs->findChild<QListWidget*>("RelObjLB")->itemDoubleClicked(refs->findChild<QListWidget*>("RelObjLB")->item(0));
    });
    // Comes last, as it opens the reference list and the handlers above must be waiting by then.
    main()->hooks().showReferences(QStringLiteral("Licht_Flur"), false);
}

// The device editors' "Makro" and "Visualisierung" buttons go through GoToObj with
// their codes: the object editor opens on that page, without its rename button.
TEST_F(ObjectDialogsWiring, DeviceEditorsOpenTheObjectEditorOnTheAskedPageWithoutRename) {
    script.expectMessage();
    start();
    const PPSObj lamp = CreateObj(model, QStringLiteral("Licht_Flur"), true, false);
    lamp->AnwList.add(QStringLiteral("-Licht_Flur einschalten"));
    // The page number is read together with the code: page 1 is the macro page under code 1 but
    // the general page under code 0, where the macro page is 2 and the visualisation page 4.
    struct Case {
        int code, page;
        const char* page_name;
    } cases[] = {{1, 1, "MakroPg"}, {0, 4, "VisuPg"}, {0, 2, "MakroPg"}, {0, 1, "AllgemeinPg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page_name);
        // The checks on the page sit in the handler, which does not run if no dialog opens; this
        // flag makes such a case fail by itself.
        bool opened = false;
        script.expect([&c, &opened](QDialog& d) {
            auto* f = dynamic_cast<TObjDefF*>(&d);
            ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
            opened = true;
            // Compared as QLatin1String, by content, since comparing the bare char pointers would
            // compare addresses. A name that is neither of the first two falls through to
            // AllgemeinPg, so a new case with another page needs its own branch.
            QWidget* wanted = QLatin1String(c.page_name) == QLatin1String("MakroPg") ? ObjDefFControls(*f).MakroPg
                              : QLatin1String(c.page_name) == QLatin1String("VisuPg") ? ObjDefFControls(*f).VisuPg
                                                                                      : ObjDefFControls(*f).AllgemeinPg;
            EXPECT_EQ(ObjDefFControls(*f).PageControl->currentWidget(), wanted);
            EXPECT_FALSE(ObjDefFControls(*f).ChangeNameBt->isVisibleTo(f));
        });
        main()->GoToObj(lamp, c.code, c.page, 0);
        EXPECT_TRUE(opened);
    }
}

} // namespace

} // namespace quintor
