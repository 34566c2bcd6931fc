// Every object editor and device editor of the example home, opened as the program
// opens it (the settings window's "Objekt bearbeiten", the module window's
// "&Bearbeiten"): its cancel button, Escape with the cursor in any of its fields,
// and OK with nothing edited leave the bytes a save writes as they were.
#include "config/editor/tests/ProgramFixture.h"
#include "config/editor/tests/ProjectDifference.h"

#include "common/qt/Clock.h"
#include "config/model/ProjectFileWriter.h"
#include "config/modules/ModulAuswF.h"
#include "config/settings/EinstellF.h"
#include "testsupport/config/FixedHeaderFillers.h"
#include "testsupport/qt/TypingFields.h"
#include "testsupport/windows/EinstellFControls.h"

#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

class EditorsLeaveTheProject : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Every save carries the same time.
        const QDateTime now = QDateTime::currentDateTime();
        setClock([now] { return now; });
        script.expectMessage(); // the first-run hint
        program =
            std::make_unique<QuintordeskProgram>(home, settings, static_cast<QuintordeskApplication*>(qApp));
        runStartUp();
        const QString project = dataDir() + u"/Haus.SPG"_s;
        QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), project);
        script.expect([project](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            files->selectFile(project);
            static_cast<QDialog*>(files)->accept();
        });
        ui().ffnen1->trigger();
        ASSERT_EQ(home.ProjectName, u"Haus"_s);
        ASSERT_GT(home.ModulList.count(), 0);
        script.messages.clear(); // the first-run hint
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        setClock({});
    }

    std::string bytes() {
        const bool changed = home.ProjectChanged;
        const bool compiled = home.CodeCompiled;
        std::string out = ProjectFileBytes(home, settings, u"Haus"_s);
        home.ProjectChanged = changed;
        home.CodeCompiled = compiled;
        return out;
    }

    // The editor of each object, opened from the settings window.
    void openObjectEditor(const QString& name, ScriptedDialogs::Step step) {
        TEinstellF* window = program->EinstellF.get();
        window->FillObjLb();
        QListWidget* list = EinstellFControls(*window).ObjLB;
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list->setCurrentItem(items[0]);
        window->UpdateButtons();
        script.expect(std::move(step));
        EinstellFControls(*window).ObjBearbBtn->click();
    }
    // The editor of a module, opened from the module window under the name it has now.
    void openModuleEditor(const TPSModul* module, ScriptedDialogs::Step step) {
        TModulAuswF* window = program->ModulAuswF.get();
        auto* box = child<QListWidget>(*window, "Modulbox");
        const auto items = box->findItems(module->Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << module->Name.toStdString();
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        script.expect(std::move(step));
        child<QPushButton>(*window, "EditModulBtn")->click();
    }

    // For every editor: Escape from each of its fields, then OK, each on a fresh
    // opening against the project as that opening finds it. A message box shown on
    // the way fails.
    void tryEditor(const QString& what, const std::function<void(ScriptedDialogs::Step)>& open) {
        SCOPED_TRACE(what.toStdString());
        int fields = 0;
        std::string before = bytes();
        // Its cancel button ("Abbruch", "Abbrechen"), where it has one; closed otherwise.
        open([&fields](QDialog& d) {
            fields = int(TypingFields(d).size());
            if (auto* cancel = d.findChild<QPushButton*>(u"CancelBtn"_s)) cancel->click();
        });
        EXPECT_EQ(Difference(before, bytes()), "") << "opening and cancelling changed the project";
        for (int k = 0; k < fields; ++k) {
            QString field;
            before = bytes();
            open([k, &field](QDialog& d) {
                const QList<QWidget*> all = TypingFields(d);
                if (k >= all.size()) return;
                field = FieldName(*all[k]);
                // The cursor in the field: the window active, so that the field loses the
                // focus as the window closes (not by a click, which would bring the
                // warnings shown on entering the address and gateway fields).
                d.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                all[k]->setFocus();
                ASSERT_TRUE(all[k]->hasFocus()) << field.toStdString();
                QTest::keyClick(all[k], Qt::Key_Escape);
                // A field that keeps Escape for itself: the dialog's own Escape.
                if (d.isVisible()) QTest::keyClick(&d, Qt::Key_Escape);
            });
            EXPECT_EQ(Difference(before, bytes()), "")
                << "Escape in " << field.toStdString() << " changed the project";
            EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
            script.messages.clear();
        }
        before = bytes();
        open([](QDialog& d) {
            auto* ok = d.findChild<QPushButton*>(u"OKBtn"_s);
            ASSERT_NE(ok, nullptr) << d.windowTitle().toStdString();
            ok->click();
        });
        EXPECT_EQ(Difference(before, bytes()), "") << "OK with nothing edited changed the project";
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
        script.messages.clear();
        ++tried;
    }

    ProjectModel home{FixedFillers('a', 'b')};
    int tried = 0;
};

TEST_F(EditorsLeaveTheProject, EveryObjectEditor) {
    QStringList names;
    for (int i = 0; i < home.ObjList.count(); ++i) {
        const TPSObj* o = home.ObjList.object(i);
        if (o && o->Used) names << home.ObjList.text(i);
    }
    for (const QString& name : names)
        tryEditor(u"Objekt "_s + name,
                  [this, &name](ScriptedDialogs::Step step) { openObjectEditor(name, std::move(step)); });
    EXPECT_GE(tried, 4);
}

TEST_F(EditorsLeaveTheProject, EveryDeviceEditor) {
    std::vector<const TPSModul*> modules;
    for (int i = 0; i < home.ModulList.count(); ++i)
        modules.push_back(home.ModulList.object(i));
    for (const TPSModul* module : modules)
        tryEditor(u"Modul "_s + module->Name,
                  [this, module](ScriptedDialogs::Step step) { openModuleEditor(module, std::move(step)); });
    EXPECT_EQ(tried, int(modules.size()));
}

} // namespace

} // namespace quintor
