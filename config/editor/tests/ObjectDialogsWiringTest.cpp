// The program opens the object dialogs from the settings window.

#include "config/editor/tests/ProgramFixture.h"

#include "config/model/ObjectOperations.h"
#include "config/settings/EinstellF.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using ObjectDialogsWiring = ProgramFixture;

TEST_F(ObjectDialogsWiring, NewCopyReferencesAndObjectEditorAreSetAndTheirCommandsEnabled) {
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
    settingsWindow->ObjLB->setCurrentRow(0);
    settingsWindow->UpdateButtons();
    for (QPushButton* b : {settingsWindow->NewObjBtn, settingsWindow->CopyBt, settingsWindow->RelObjBtn,
                          settingsWindow->ObjBearbBtn})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

} // namespace
