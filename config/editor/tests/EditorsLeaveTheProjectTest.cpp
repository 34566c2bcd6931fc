// Every object editor and device editor of the example home and of every shipped type
// added by hand, opened as the program opens it (the settings window's "Objekt
// bearbeiten", the module window's "&Bearbeiten"): its cancel button, Escape with the
// cursor in any of its fields, OK with nothing edited, and OK in every dialog it opens
// (pictures, state pictures, colours, representation, menu macro, macro text, object
// editor, profiles, ranges, the name) followed by its own OK leave the bytes a save
// writes as they were; so do the view editor on every view with the dialogs its
// commands open, and the dialogs of the settings window and the menus.
#include "config/editor/tests/ProgramFixture.h"
#include "testsupport/config/ProjectDifference.h"

#include "common/qt/Clock.h"
#include "config/model/NewObject.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProjectFileWriter.h"
#include "config/modules/ModulAuswF.h"
#include "config/settings/EinstellF.h"
#include "config/objedit/MakroPage.h"
#include "config/objedit/ObjDefF.h"
#include "config/viewedit/LayoutF.h"
#include "testsupport/windows/ShippedModules.h"
#include "testsupport/config/FixedHeaderFillers.h"
#include "testsupport/qt/TypingFields.h"
#include "testsupport/qt/ReturnTarget.h"
#include "testsupport/windows/EinstellFControls.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "controls/StoredColor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

// The FHZ interface "FHZ1" on this PC, number 1.
// A gateway on 127.0.0.1 in the project's list.
THdwInterface* AddGateway(ProjectModel& home, const QString& name, int type, int system, int port) {
    auto* gateway = new THdwInterface;
    gateway->Name = name;
    gateway->IType = type;
    gateway->SysID = system;
    gateway->IPAdr = u"127.0.0.1"_s;
    gateway->IPPort = port;
    home.HdwInterfList.add(gateway->Name, gateway);
    return gateway;
}

void AddFhz1(ProjectModel& home) {
    auto* fhz = new THdwInterface;
    fhz->Name = u"FHZ1"_s;
    fhz->IType = 2000;
    fhz->IPAdr = u"127.0.0.1"_s;
    fhz->IPPort = 12000;
    fhz->SysID = 2000;
    fhz->HdwAddr = u"1"_s;
    home.FHZInterfList.add(fhz->Name, fhz);
}

// Leaves a dialog by its OK button (a button box's or one named so).
void PressOkOf(QDialog& d) {
    for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && box->window() == &d) {
            ok->click();
            return;
        }
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->window() == &d && (b->objectName() == u"OKBtn"_s || b->text().remove(u'&') == u"OK"_s)) {
            b->click();
            return;
        }
    d.accept();
}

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
        // Each dialog the editor opens, left by its OK with nothing chosen, then the
        // editor's OK.
        QStringList buttons;
        open([&buttons](QDialog& d) {
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->window() == &d && DialogButtons().contains(b->objectName())) buttons << b->objectName();
        });
        buttons.removeDuplicates();
        for (const QString& name : buttons) {
            before = bytes();
            bool opened = false;
            open([this, &name, &opened](QDialog& d) {
                auto* button = d.findChild<QPushButton*>(name);
                ASSERT_NE(button, nullptr);
                // The state-picture button needs a state chosen.
                if (auto* states = d.findChild<QListWidget*>(u"ObjZustBox"_s); states && states->count() > 0)
                    states->setCurrentRow(0);
                if (!button->isEnabled()) return;
                const int shownBefore = script.shown;
                const std::size_t waiting = script.pending();
                script.expect([this](QDialog& inner) { acceptAny(inner); });
                button->click();
                opened = script.shown > shownBefore;
                script.dropUnused(waiting);
                auto* ok = d.findChild<QPushButton*>(u"OKBtn"_s);
                ASSERT_NE(ok, nullptr) << d.windowTitle().toStdString();
                if (d.isVisible()) ok->click();
            });
            if (opened) ++dialogsTried;
            EXPECT_EQ(Difference(before, bytes()), "")
                << "OK in the dialog of " << name.toStdString() << " changed the project";
            script.messages.clear();
        }
        ++tried;
    }

    // The buttons that open a dialog of their own (by object name).
    static const QStringList& DialogButtons() {
        static const QStringList names = {u"GetSymBtn"_s, u"ZustBitBtn"_s,   u"VisuDefBt"_s,     u"BarColorLowPn"_s,
                                          u"BarColorHighPn"_s, u"MakroMenBtn"_s, u"EditBtn"_s,  u"MakroBtn"_s,
                                          u"VisuBt"_s,    u"ManageProfsBt"_s, u"WorkAnwBtn"_s, u"ChangeNameBt"_s};
        return names;
    }
    // Leaves a dialog by its OK with nothing chosen; a question is answered Yes and
    // the dialog it leads to is left the same way.
    void acceptAny(QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                script.expect([this](QDialog& next) { acceptAny(next); });
                yes->click();
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            }
            return;
        }
        if (auto* ok = d.findChild<QPushButton*>(u"OKBtn"_s); ok && ok->window() == &d) {
            ok->click();
            return;
        }
        for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && box->window() == &d) {
                ok->click();
                return;
            }
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->window() == &d && b->text().remove(u'&') == u"OK"_s) {
                b->click();
                return;
            }
        d.accept();
    }

    // Runs trigger with the dialog it opens (and those that leads to) left by OK with
    // nothing chosen.
    void acceptingDialogs(const std::function<void()>& trigger) {
        const int shownBefore = script.shown;
        const std::size_t waiting = script.pending();
        script.expect([this](QDialog& d) { acceptAny(d); });
        trigger();
        script.dropUnused(waiting);
        if (script.shown > shownBefore) ++dialogsTried;
    }
    // What runs leaves the bytes a save writes as they were.
    void unchanged(const QString& what, const std::function<void()>& run) {
        SCOPED_TRACE(what.toStdString());
        const std::string before = bytes();
        run();
        EXPECT_EQ(Difference(before, bytes()), "") << "OK with nothing chosen changed the project";
        script.messages.clear();
    }
    // A command that opens a dialog, left by its OK with nothing chosen.
    void leaveByOk(const QString& what, const std::function<void()>& command) {
        unchanged(what, [&] { acceptingDialogs(command); });
    }
    // The view editor on a view, opened by the settings window's "Ansicht bearbeiten";
    // act runs in it, then "Zurück" closes it.
    void inViewEditor(const QString& view, const std::function<void(TLayoutF&)>& act) {
        TEinstellF* window = program->EinstellF.get();
        window->FillViewLb();
        QListWidget* list = EinstellFControls(*window).AnsichtLB;
        const auto items = list->findItems(view, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << view.toStdString();
        list->setCurrentItem(items[0]);
        bool opened = false;
        script.expect([&](QDialog& d) {
            auto* editor = qobject_cast<TLayoutF*>(&d);
            ASSERT_NE(editor, nullptr) << d.windowTitle().toStdString();
            opened = true;
            act(*editor);
            editor->close();
        });
        EinstellFControls(*window).LayOutBtn->click();
        EXPECT_TRUE(opened) << view.toStdString();
    }

    ProjectModel home{FixedFillers('a', 'b')};
    int tried = 0;
    int dialogsTried = 0;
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
    EXPECT_GE(dialogsTried, 4 * 5);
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

// Every shipped type with an editor, added by hand as the module window adds it (the
// EnOcean types beside the project's only EnOcean gateway, which nothing binds them to),
// and the objects it brought.
TEST_F(EditorsLeaveTheProject, EveryShippedTypeAddedByHand) {
    AddGateway(home, u"EnoGW"_s, 30, 14000, 14000);
    AddFhz1(home);
    const QStringList types = {u"FX-ST1"_s, u"FX-DI1"_s, u"FX-TS1"_s, u"EO-ST1"_s, u"EO-TA4"_s,
                               u"HM-ZX-SA1"_s, u"HM-ZX-DA1"_s, u"HM-ZX-RA1"_s, u"HM-ZX-TK1"_s,
                               u"HM-ZX-HT1"_s};
    std::vector<const TPSModul*> modules;
    for (int i = 0; i < types.size(); ++i) {
        const PPSModul module = AddShippedModule(home, types[i], u"Hand%1"_s.arg(i));
        ASSERT_TRUE(module.get() != nullptr) << types[i].toStdString();
        modules.push_back(module.get());
    }
    program->ModulAuswF->FillFromModulList();
    for (const TPSModul* module : modules)
        tryEditor(u"Modul "_s + module->ModTyp,
                  [this, module](ScriptedDialogs::Step step) { openModuleEditor(module, std::move(step)); });
    EXPECT_EQ(tried, int(modules.size()));
    // The objects they brought, in the object editor.
    QStringList names;
    for (const TPSModul* module : modules)
        for (const PDevice& cell : module->DeviceList)
            if (cell && cell->ObjP) names << cell->ObjP->ObjNam;
    for (const QString& name : names)
        tryEditor(u"Objekt "_s + name,
                  [this, &name](ScriptedDialogs::Step step) { openObjectEditor(name, std::move(step)); });
}

// The view editor on every view of the example home: opened and closed, and each of its
// commands that opens a dialog (the object menu's editor, states, position and size,
// references; screen size, grid size, the list) left by OK with nothing chosen.
TEST_F(EditorsLeaveTheProject, ViewEditorAndItsDialogs) {
    QStringList views;
    for (int i = 0; i < home.ViewList.count(); ++i) views << home.ViewList.text(i);
    ASSERT_GE(views.size(), 3);
    // The editor's own commands, by the text of their menu entry.
    const QStringList ownCommands = {u"&Bildschirmgrösse Visualisierung"_s, u"Rastergrösse"_s, u"&Liste"_s};
    const QStringList objectCommands = {u"&Objekt bearbeiten"_s, u"Objektzustände"_s, u"Position/Grösse"_s,
                                        u"Bezüge"_s};
    const auto actionNamed = [](QWidget& root, const QString& text) -> QAction* {
        for (QAction* a : root.findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    };
    int objectsSeen = 0;
    for (const QString& view : views) {
        const std::string before = bytes();
        inViewEditor(view, [](TLayoutF&) {});
        EXPECT_EQ(Difference(before, bytes()), "") << "opening and closing " << view.toStdString();
        for (const QString& command : ownCommands)
            unchanged(view + u": "_s + command, [&] {
                inViewEditor(view, [&](TLayoutF& editor) {
                    QAction* a = actionNamed(editor, command);
                    ASSERT_NE(a, nullptr) << command.toStdString();
                    acceptingDialogs([a] { a->trigger(); });
                });
            });
        // The objects placed on the view, each by the object menu.
        QStringList placed;
        inViewEditor(view, [&](TLayoutF& editor) {
            for (const TPSObj* o : editor.viewObjects()) placed << o->ObjNam;
        });
        objectsSeen += int(placed.size());
        for (const QString& name : placed)
            for (const QString& command : objectCommands)
                unchanged(view + u" / "_s + name + u": "_s + command, [&] {
                    inViewEditor(view, [&](TLayoutF& editor) {
                        TPSObj* object = nullptr;
                        for (TPSObj* o : editor.viewObjects())
                            if (o->ObjNam == name) object = o;
                        ASSERT_NE(object, nullptr);
                        editor.openObjectMenu(*object, editor.mapToGlobal(QPoint(10, 10)));
                        QAction* a = actionNamed(*editor.objectMenu(), command);
                        ASSERT_NE(a, nullptr) << command.toStdString();
                        editor.objectMenu()->hide();
                        if (a->isEnabled()) acceptingDialogs([a] { a->trigger(); });
                    });
                });
    }
    EXPECT_GE(objectsSeen, 6);
    // The editor's three dialogs on each view; the object editor, the position and the
    // references of each object at least.
    EXPECT_GE(dialogsTried, 3 * int(views.size()) + 3 * objectsSeen) << objectsSeen;
}

// The object editor as the view editor's object menu opens it (on its macro page, the
// object's representation preselected), for every object placed on a view (a new
// "Schalter" placed on the first view among them): Return
// presses OK and Escape closes it, with the focus not in the macro memo; OK without a
// pick in "Bildsymbole des Objekts" and Return, Return in "Rahmendarstellung" (whose
// font buttons Return never presses), each followed by the editor's OK: the project
// is as it was.
TEST_F(EditorsLeaveTheProject, ObjectEditorFromTheViewEditor) {
    QStringList views;
    for (int i = 0; i < home.ViewList.count(); ++i) views << home.ViewList.text(i);
    ASSERT_FALSE(views.isEmpty());
    const PPSObj added = CreateNewObject(home, PlanNewObject(u"Schalter_neu"_s, u"Schalter"_s), QString());
    ASSERT_TRUE(added.get() != nullptr);
    inViewEditor(views.first(), [&](TLayoutF& editor) {
        EXPECT_TRUE(editor.placeObject(home.ObjList.indexOf(added->ObjNam), QPoint(300, 300)));
    });
    // The new switch in the settings window's object editor too.
    tryEditor(u"Objekt Schalter_neu"_s,
              [this](ScriptedDialogs::Step step) { openObjectEditor(u"Schalter_neu"_s, std::move(step)); });
    const auto editorCommand = [](TLayoutF& editor) -> QAction* {
        for (QAction* a : editor.objectMenu()->actions())
            if (a->text() == u"&Objekt bearbeiten"_s) return a;
        return nullptr;
    };
    // step runs in the object editor opened on the placed object by the object menu.
    const auto fromObjectMenu = [&](const QString& view, const QString& name, ScriptedDialogs::Step step) {
        inViewEditor(view, [&](TLayoutF& editor) {
            TPSObj* object = nullptr;
            for (TPSObj* o : editor.viewObjects())
                if (o->ObjNam == name) object = o;
            ASSERT_NE(object, nullptr);
            editor.openObjectMenu(*object, editor.mapToGlobal(QPoint(10, 10)));
            QAction* edit = editorCommand(editor);
            ASSERT_NE(edit, nullptr);
            editor.objectMenu()->hide();
            bool opened = false;
            script.expect([&](QDialog& d) {
                opened = true;
                d.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                step(d);
            });
            edit->trigger();
            EXPECT_TRUE(opened) << name.toStdString();
        });
    };
    int objects = 0;
    int pictureDialogs = 0;
    int frameDialogs = 0;
    for (const QString& view : views) {
        QStringList placed;
        inViewEditor(view, [&](TLayoutF& editor) {
            for (const TPSObj* o : editor.viewObjects()) placed << o->ObjNam;
        });
        for (const QString& name : placed) {
            SCOPED_TRACE((view + u" / "_s + name).toStdString());
            ++objects;
            unchanged(u"Return"_s, [&] {
                fromObjectMenu(view, name, [](QDialog& d) {
                    QWidget* focus = d.focusWidget();
                    ASSERT_NE(focus, nullptr);
                    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(focus), nullptr)
                        << "the focus starts in " << focus->objectName().toStdString();
                    QTest::keyClick(focus, Qt::Key_Return);
                    EXPECT_FALSE(d.isVisible()) << "Return did not press OK";
                    EXPECT_EQ(d.result(), QDialog::Accepted);
                });
            });
            unchanged(u"Escape"_s, [&] {
                fromObjectMenu(view, name, [](QDialog& d) {
                    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
                    EXPECT_FALSE(d.isVisible()) << "Escape did not close the editor";
                });
            });
            unchanged(u"Bildsymbole des Objekts"_s, [&] {
                fromObjectMenu(view, name, [&](QDialog& d) {
                    auto& objectEditor = static_cast<TObjDefF&>(d);
                    ObjDefFControls c(objectEditor);
                    c.PageControl->setCurrentWidget(c.VisuPg);
                    auto* symbols = d.findChild<QPushButton*>(u"GetSymBtn"_s);
                    ASSERT_NE(symbols, nullptr);
                    if (symbols->isEnabled() && symbols->isVisibleTo(&d)) {
                        const int shownBefore = script.shown;
                        const std::size_t waiting = script.pending();
                        script.expect([this](QDialog& inner) { acceptAny(inner); });
                        symbols->click();
                        script.dropUnused(waiting);
                        if (script.shown > shownBefore) ++pictureDialogs;
                    }
                    c.OKBtn->click();
                });
            });
            unchanged(u"Rahmendarstellung"_s, [&] {
                fromObjectMenu(view, name, [&](QDialog& d) {
                    auto& objectEditor = static_cast<TObjDefF&>(d);
                    ObjDefFControls c(objectEditor);
                    c.PageControl->setCurrentWidget(c.VisuPg);
                    auto* frame = d.findChild<QPushButton*>(u"VisuDefBt"_s);
                    ASSERT_NE(frame, nullptr);
                    if (frame->isEnabled() && frame->isVisibleTo(&d)) {
                        const std::size_t waiting = script.pending();
                        // Return, Return: the first presses OK; a font dialog would fail
                        // as unscripted.
                        script.expect([&](QDialog& inner) {
                            ASSERT_EQ(qobject_cast<QMessageBox*>(&inner), nullptr)
                                << static_cast<QMessageBox&>(inner).text().toStdString();
                            ++frameDialogs;
                            inner.activateWindow();
                            ASSERT_TRUE(QTest::qWaitForWindowActive(&inner));
                            const QPushButton* target = ReturnTarget(inner);
                            ASSERT_NE(target, nullptr);
                            EXPECT_EQ(target->text().remove(u'&'), u"OK"_s);
                            for (int press = 0; press < 2 && inner.isVisible(); ++press)
                                QTest::keyClick(inner.focusWidget() ? inner.focusWidget() : &inner, Qt::Key_Return);
                            EXPECT_FALSE(inner.isVisible());
                        });
                        frame->click();
                        script.dropUnused(waiting);
                    }
                    c.OKBtn->click();
                });
            });
        }
    }
    EXPECT_GE(objects, 6);
    EXPECT_GE(pictureDialogs, 1);
    EXPECT_GE(frameDialogs, 1);
}

// An FS20 actor whose channels an import bound to the project's only FHZ interface
// (the module's own entry empty): OK with nothing edited writes no interface to it.
TEST_F(EditorsLeaveTheProject, FS20ActorWithTheOnlyFHZInterface) {
    AddFhz1(home);
    const PPSModul module = AddShippedModule(home, u"FX-ST1"_s, u"Steckdose"_s);
    ASSERT_TRUE(module.get() != nullptr);
    for (const PDevice& cell : module->DeviceList)
        if (cell) {
            cell->HdwInterf = u"FHZ1"_s;
            cell->AdrS = u"1:65000C"_s;
        }
    module->HdwInterf.clear();
    program->ModulAuswF->FillFromModulList();
    tryEditor(u"Modul FX-ST1"_s,
              [this, &module](ScriptedDialogs::Step step) { openModuleEditor(module.get(), std::move(step)); });
    EXPECT_TRUE(module->HdwInterf.isEmpty()) << module->HdwInterf.toStdString();
}

// The example home's devices bound to a gateway "CCU" (as an import through it binds
// them), edited in the hardware window: an edit refused for its port and then left by
// "Abbruch" changes nothing; a rename changes the gateway's name and no device
// address (the lines DAS= and AD= hold the devices' serials); renamed back the project
// is byte for byte as at the start.
TEST_F(EditorsLeaveTheProject, GatewayRenameKeepsTheDeviceAddresses) {
    AddGateway(home, u"CCU"_s, 10, 6000, 2001);
    for (int i = 0; i < home.ModulList.count(); ++i) {
        TPSModul* module = home.ModulList.object(i);
        module->HdwInterf = u"CCU"_s;
        for (const PDevice& cell : module->DeviceList)
            if (cell) cell->HdwInterf = u"CCU"_s;
    }
    const std::string start = bytes();
    const auto addresses = [](const std::string& file) {
        std::vector<std::string> found;
        for (const std::string& line : PlainLines(file))
            if (line.starts_with("DAS=") || line.starts_with("AD=")) found.push_back(line);
        return found;
    };
    ASSERT_GE(addresses(start).size(), 6u);
    QDialog& hardware = *program->HdwInterfacesF;
    ui().MenHdw->trigger();
    ASSERT_TRUE(hardware.isVisible());
    child<QPushButton>(hardware, "Page_Gateways")->click();
    auto* list = child<QListWidget>(hardware, "InterfLB");
    ASSERT_EQ(list->count(), 1);
    const auto editGateway = [&](const QString& name, const QString& port) {
        list->setCurrentRow(0);
        list->item(0)->setSelected(true);
        child<QPushButton>(hardware, "EditBt")->click();
        child<QLineEdit>(hardware, "InterfNameEd")->setText(name);
        child<QLineEdit>(hardware, "InterfPortEd")->setText(port);
        child<QPushButton>(hardware, "EditOkBt")->click();
    };
    script.expectMessage();
    editGateway(u"CCUneu"_s, u"99999"_s);
    EXPECT_EQ(script.messages, QStringList{u"Ungültige Portangabe"_s});
    script.messages.clear();
    child<QPushButton>(hardware, "EditCanceBt")->click();
    EXPECT_EQ(Difference(start, bytes()), "") << "a refused and cancelled edit changed the project";
    EXPECT_EQ(list->item(0)->text(), u"CCU"_s);

    editGateway(u"CCUneu"_s, u"2001"_s);
    const std::string renamed = bytes();
    EXPECT_NE(Difference(start, renamed), "");
    EXPECT_EQ(addresses(renamed), addresses(start));
    EXPECT_EQ(home.ModulList.object(0)->HdwInterf, u"CCUneu"_s);
    editGateway(u"CCU"_s, u"2001"_s);
    EXPECT_EQ(Difference(start, bytes()), "") << "renamed back";
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
    hardware.hide();
}

// The module window open beside the hardware window: a gateway renamed there is
// renamed in the window's "Gateway" list and its filter at once, each choice kept on
// its gateway (not its old name), and the filtered list still shows that gateway's
// modules; a rename of a gateway not chosen leaves the choices as they are.
TEST_F(EditorsLeaveTheProject, ModuleWindowFollowsAGatewayRename) {
    AddGateway(home, u"Eno"_s, 100, 14000, 14000);
    AddGateway(home, u"CCU"_s, 10, 6000, 2001);
    for (int i = 0; i < home.ModulList.count(); ++i) {
        TPSModul* module = home.ModulList.object(i);
        module->HdwInterf = u"CCU"_s;
        for (const PDevice& cell : module->DeviceList)
            if (cell) cell->HdwInterf = u"CCU"_s;
    }
    const int modules = home.ModulList.count();
    TModulAuswF& window = *program->ModulAuswF;
    window.show();
    auto* chosen = child<QComboBox>(window, "InterfaceCB");
    auto* filter = child<QComboBox>(window, "InterfModulCB");
    auto* box = child<QListWidget>(window, "Modulbox");
    chosen->setCurrentIndex(chosen->findText(u"CCU"_s));
    filter->setCurrentIndex(filter->findText(u"CCU"_s));
    ASSERT_EQ(box->count(), modules);
    QDialog& hardware = *program->HdwInterfacesF;
    ui().MenHdw->trigger();
    child<QPushButton>(hardware, "Page_Gateways")->click();
    auto* list = child<QListWidget>(hardware, "InterfLB");
    const auto rename = [&](const QString& from, const QString& to) {
        const auto items = list->findItems(from, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        child<QPushButton>(hardware, "EditBt")->click();
        child<QLineEdit>(hardware, "InterfNameEd")->setText(to);
        child<QPushButton>(hardware, "EditOkBt")->click();
    };
    rename(u"CCU"_s, u"Zentrale"_s);
    EXPECT_EQ(chosen->currentText(), u"Zentrale"_s);
    EXPECT_EQ(filter->currentText(), u"Zentrale"_s);
    EXPECT_EQ(box->count(), modules);
    EXPECT_EQ(chosen->findText(u"CCU"_s), -1);
    rename(u"Eno"_s, u"Funk"_s);
    EXPECT_EQ(chosen->currentText(), u"Zentrale"_s);
    EXPECT_EQ(filter->currentText(), u"Zentrale"_s);
    EXPECT_GE(chosen->findText(u"Funk"_s), 0);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
    hardware.hide();
    window.hide();
}

// A visit of "Einstellungen" that ticks the project mode and edits the mail account:
// the edit is the project's and the installation's account stays as the visit found
// it; the next visit unticks the mode and shows the installation's account again.
TEST_F(EditorsLeaveTheProject, MailEditInTheVisitThatTicksTheProjectMode) {
    home.MailData.MyMailAdress = u"haus@installation.example"_s;
    home.MailData.SMTPServer = u"smtp.installation.example"_s;
    home.MailData.SMTPServerPort = 465;
    SaveMailSettings(home.MailData);
    TEinstellF* window = program->EinstellF.get();
    EinstellFControls controls(*window);
    const auto visit = [&](const std::function<void()>& act) {
        window->show();
        controls.PageControl1->setCurrentWidget(controls.GeneralPg);
        act();
        controls.btClose->click();
    };
    visit([&] {
        controls.ProjectModeCB->setChecked(true);
        script.expect([](QDialog& d) {
            const QList<QLineEdit*> fields = d.findChildren<QLineEdit*>();
            const QList<QSpinBox*> ports = d.findChildren<QSpinBox*>();
            ASSERT_GE(fields.size(), 2);
            ASSERT_GE(ports.size(), 1);
            fields[0]->setText(u"projekt@haus.example"_s);
            ports[0]->setValue(2525);
            PressOkOf(d);
        });
        controls.EmailBtn->click();
    });
    EXPECT_TRUE(ProjectCarriesSettings(home));
    EXPECT_EQ(home.MailData.MyMailAdress, u"projekt@haus.example"_s);
    EXPECT_EQ(home.MailData.SMTPServerPort, 2525);
    TMailData stored;
    ASSERT_TRUE(LoadStoredMailSettings(stored));
    EXPECT_EQ(stored.MyMailAdress, u"haus@installation.example"_s);
    EXPECT_EQ(stored.SMTPServer, u"smtp.installation.example"_s);
    EXPECT_EQ(stored.SMTPServerPort, 465);
    visit([&] { controls.ProjectModeCB->setChecked(false); });
    EXPECT_FALSE(ProjectCarriesSettings(home));
    EXPECT_EQ(home.MailData.MyMailAdress, u"haus@installation.example"_s);
    EXPECT_EQ(home.MailData.SMTPServerPort, 465);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
}

// A module renamed in its device editor ("Modul - Bezeichnung", written when the field
// is left) and the editor left by Escape: the project byte for byte as before, in
// every device editor that shows the field (the sensor editors among them).
TEST_F(EditorsLeaveTheProject, EscapeTakesBackAModuleRename) {
    AddGateway(home, u"EnoGW"_s, 100, 14000, 14000);
    for (const QString& type : {u"EO-TA4"_s, u"HM-ZX-TK1"_s})
        ASSERT_TRUE(AddShippedModule(home, type, u"Zusatz_"_s + type.right(3)).get() != nullptr);
    program->ModulAuswF->FillFromModulList();
    std::vector<const TPSModul*> modules;
    for (int i = 0; i < home.ModulList.count(); ++i) modules.push_back(home.ModulList.object(i));
    QStringList renamedIn;
    for (const TPSModul* module : modules) {
        SCOPED_TRACE(module->Name.toStdString());
        const std::string before = bytes();
        QString title;
        openModuleEditor(module, [&](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>(u"ModNamEdt"_s);
            if (!name || !name->isVisibleTo(&d) || !name->isEnabled() || name->isReadOnly()) return;
            title = d.windowTitle();
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            name->setFocus();
            name->setText(u"Umbenannt"_s);
            // The field left (without entering another, whose warnings a Tab would bring):
            // the rename is written.
            name->clearFocus();
            EXPECT_EQ(module->Name, u"Umbenannt"_s);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        if (title.isEmpty()) continue;
        renamedIn << title;
        EXPECT_EQ(Difference(before, bytes()), "") << "Escape kept the rename in " << title.toStdString();
        EXPECT_NE(module->Name, u"Umbenannt"_s);
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
        script.messages.clear();
    }
    EXPECT_TRUE(renamedIn.contains(u"Sensoren HomeMatic"_s)) << renamedIn.join(u", "_s).toStdString();
    EXPECT_TRUE(renamedIn.contains(u"Tast/Schaltsensoren"_s)) << renamedIn.join(u", "_s).toStdString();
}

// "Adresse ändern" (the warning answered "Ja", a new address typed) writes the new
// address and serial into the module while the editor is open; Escape and "Abbruch"
// (the close button where the editor has none) take both back: the project byte for byte as before, in the HomeMatic actor and
// sensor editors.
TEST_F(EditorsLeaveTheProject, EscapeAndCancelTakeBackANewModuleAddress) {
    ASSERT_TRUE(AddShippedModule(home, u"HM-ZX-TK1"_s, u"Zusatz_TK1"_s).get() != nullptr);
    program->ModulAuswF->FillFromModulList();
    std::vector<const TPSModul*> modules;
    for (int i = 0; i < home.ModulList.count(); ++i) modules.push_back(home.ModulList.object(i));
    QStringList changedIn;
    for (const TPSModul* module : modules) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(module->Name.toStdString() + (escape ? " Escape" : " Abbruch"));
            const std::string before = bytes();
            const QString serial = module->SerNo;
            QString title;
            openModuleEditor(module, [&](QDialog& d) {
                auto* change = d.findChild<QPushButton*>(u"ChangeAddrBt"_s);
                if (!change || !change->isVisibleTo(&d) || !change->isEnabled()) return;
                title = d.windowTitle();
                script.expectMessage(QMessageBox::Yes);
                script.expect([](QDialog& input) {
                    auto* field = input.findChild<QLineEdit*>(u"EingFeld"_s);
                    ASSERT_NE(field, nullptr);
                    field->setText(u"ZXH0000009"_s);
                    input.findChild<QPushButton*>(u"OKBtn"_s)->click();
                });
                change->click();
                EXPECT_EQ(module->SerNo, u"ZXH0000009"_s);
                EXPECT_EQ(module->AdrS, u"ZXH0000009"_s);
                if (escape) {
                    d.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                    QTest::keyClick(&d, Qt::Key_Escape);
                } else if (auto* cancel = d.findChild<QPushButton*>(u"CancelBtn"_s)) {
                    cancel->click();
                } else {
                    d.close(); // an editor without "Abbruch": its close button
                }
            });
            if (title.isEmpty()) break;
            changedIn << title;
            EXPECT_EQ(module->SerNo, serial);
            EXPECT_EQ(Difference(before, bytes()), "") << "the new address stayed in " << title.toStdString();
            script.messages.clear();
        }
    }
    EXPECT_TRUE(changedIn.contains(u"Aktoren HomeMatic"_s)) << changedIn.join(u", "_s).toStdString();
    EXPECT_TRUE(changedIn.contains(u"Sensoren HomeMatic"_s)) << changedIn.join(u", "_s).toStdString();
}

// "Listansicht" of the view editor: a font and a colour chosen in the program's
// choosers and OK are in the file and on the view's list; Cancel leaves the file and
// the list as they were.
TEST_F(EditorsLeaveTheProject, ListFontAndColour) {
    const QString view = home.ViewList.text(0);
    const auto setList = [&](bool ok) {
        int choosers = 0;
        inViewEditor(view, [&](TLayoutF& editor) {
            QAction* list = nullptr;
            for (QAction* a : editor.findChildren<QAction*>())
                if (a->text() == u"&Liste"_s) list = a;
            ASSERT_NE(list, nullptr);
            script.expect([&](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), u"Listansicht"_s);
                QPushButton* font = nullptr;
                QPushButton* colour = nullptr;
                for (QPushButton* b : d.findChildren<QPushButton*>()) {
                    if (b->text() == u"Schrift"_s) font = b;
                    if (b->text() == u"Hintergrundfarbe"_s) colour = b;
                }
                ASSERT_NE(font, nullptr);
                ASSERT_NE(colour, nullptr);
                script.expect([&](QDialog& chooser) {
                    auto* fonts = qobject_cast<QFontDialog*>(&chooser);
                    ASSERT_NE(fonts, nullptr) << chooser.windowTitle().toStdString();
                    QFont chosen = fonts->currentFont();
                    chosen.setPointSize(17);
                    fonts->setCurrentFont(chosen);
                    ++choosers;
                    chooser.accept();
                });
                font->click();
                script.expect([&](QDialog& chooser) {
                    auto* colours = qobject_cast<QColorDialog*>(&chooser);
                    ASSERT_NE(colours, nullptr) << chooser.windowTitle().toStdString();
                    colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
                    ++choosers;
                    chooser.accept();
                });
                colour->click();
                if (ok)
                    PressOkOf(d);
                else
                    d.reject();
            });
            list->trigger();
            // The list on the view as OK or Cancel left it.
            QTableWidget* shown = nullptr;
            for (QTableWidget* t : editor.findChildren<QTableWidget*>())
                if (t->window() == &editor && t->isVisibleTo(&editor)) shown = t;
            if (ok) {
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->font().pointSize(), 17);
                EXPECT_TRUE(shown->styleSheet().contains(u"#123456"_s)) << shown->styleSheet().toStdString();
            } else if (shown) {
                EXPECT_NE(shown->font().pointSize(), 17);
            }
        });
        EXPECT_EQ(choosers, 2);
    };
    const std::string before = bytes();
    setList(false);
    EXPECT_EQ(Difference(before, bytes()), "") << "Cancel in Listansicht";
    setList(true);
    const std::string after = bytes();
    EXPECT_NE(Difference(before, after), "");
    // The list's line: ...;font size;font colour;style;background;font name;height.
    QStringList values;
    for (const std::string& line : PlainLines(after))
        if (line.starts_with("-Vals=")) values = QString::fromStdString(line.substr(6)).split(u';');
    ASSERT_GE(values.size(), 12) << Difference(before, after);
    EXPECT_EQ(values[6], u"17"_s);
    EXPECT_EQ(values[9], QString::number(QColorToStoredColor(QColor(0x12, 0x34, 0x56))));
}

// A module added from the library while the module window's gateway combo shows a Hue
// bridge: FS20 and FHZ sensor modules are never bound to the bridge but to the project's
// one FHZ, as their editor binds them when the user picks it (the actuator's channels
// with the FHZ's address before their own), without a message; their editor's untouched
// OK and every Escape write nothing. With two centrals and the bridge shown, a
// HomeMatic module is not added and the user is told to choose.
TEST_F(EditorsLeaveTheProject, ModuleAddedUnderAHueGateway) {
    AddGateway(home, u"Bridge"_s, 500, 5000, 500);
    AddFhz1(home);
    TModulAuswF* window = program->ModulAuswF.get();
    window->show();
    auto* gateways = child<QComboBox>(*window, "InterfaceCB");
    const auto addType = [&](const QString& type) {
        gateways->setCurrentIndex(gateways->findText(u"Bridge"_s));
        ASSERT_EQ(gateways->currentText(), u"Bridge"_s);
        auto* library = child<QListWidget>(*window, "ModulAuswLB");
        const auto items = library->findItems(type, Qt::MatchStartsWith);
        ASSERT_FALSE(items.isEmpty()) << type.toStdString();
        library->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        child<QPushButton>(*window, "GetModulBtn")->click();
    };
    const int before = home.ModulList.count();
    const struct {
        const char* type;
        const char* address; // of its channels: FHZ1's address "1" before the actuator's own
    } fhzTypes[] = {{"FX-ST1", "1:"}, {"FX-DI1", "1:"}, {"FX-TS1", ""}};
    int added = 0;
    for (const auto& t : fhzTypes) {
        SCOPED_TRACE(t.type);
        script.expect([](QDialog& d) { PressOkOf(d); }); // the proposed name
        addType(QString::fromLatin1(t.type));
        ASSERT_EQ(home.ModulList.count(), before + ++added);
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'|').toStdString();
        const TPSModul* module = home.ModulList.object(home.ModulList.count() - 1);
        EXPECT_EQ(module->HdwInterf, u"FHZ1"_s);
        ASSERT_FALSE(module->DeviceList.isEmpty());
        for (const PDevice& cell : module->DeviceList)
            if (cell) {
                EXPECT_EQ(cell->HdwInterf, u"FHZ1"_s);
                EXPECT_EQ(cell->AdrS, QString::fromLatin1(t.address));
            }
        tryEditor(u"Modul "_s + QString::fromLatin1(t.type),
                  [this, module](ScriptedDialogs::Step step) { openModuleEditor(module, std::move(step)); });
    }

    for (const char* name : {"CCU-1", "CCU-2"}) {
        AddGateway(home, QString::fromLatin1(name), 10, 6000, 0);
    }
    window->hide();
    window->show();
    script.expectMessage(QMessageBox::Yes); // the warning before a HomeMatic module by hand
    script.expectMessage();
    addType(u"HM-ZX-SA1"_s);
    EXPECT_EQ(home.ModulList.count(), before + added);
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages[1].contains(u"CCU-1, CCU-2"_s)) << script.messages[1].toStdString();
    window->hide();
}

// Return in "Einstellungen" with the focus in the view list presses its OK (the window
// closes), never "Neu" (whose name dialog would fail as unscripted).
TEST_F(EditorsLeaveTheProject, ReturnInTheSettingsWindowIsItsOk) {
    TEinstellF* window = program->EinstellF.get();
    EinstellFControls controls(*window);
    window->show();
    controls.PageControl1->setCurrentWidget(controls.ViewsPg);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controls.AnsichtLB->setFocus();
    ASSERT_TRUE(controls.AnsichtLB->hasFocus());
    const int views = home.ViewList.count();
    const int shown = script.shown;
    QTest::keyClick(controls.AnsichtLB, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(home.ViewList.count(), views);
    EXPECT_EQ(script.shown, shown);
}

// The dialogs the settings window and the main window's menus open on the project
// (views' pictures, colour and frame defaults, type definitions, special macros, macro
// times, presence simulation, sun times, holidays, mail, fonts, every macro in the
// macro editor, users, project password), each left by OK with nothing chosen.
TEST_F(EditorsLeaveTheProject, SettingsAndMenuDialogs) {
    TEinstellF* window = program->EinstellF.get();
    window->FillViewLb();
    EinstellFControls controls(*window);
    if (controls.AnsichtLB->count() > 0) controls.AnsichtLB->setCurrentRow(0);
    const QStringList buttons = {u"BKColorBtn"_s,    u"DefaultVisuBtn"_s, u"TypDefBtn"_s, u"SpecialMacrosBt"_s,
                                 u"MacroTimesBtn"_s, u"AnwSimBtn"_s,      u"AstroBtn"_s,  u"HolidaysBtn"_s,
                                 u"EmailBtn"_s,      u"FontBtn"_s};
    for (const QString& name : buttons) {
        auto* button = window->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        if (!button->isEnabled()) continue;
        leaveByOk(u"Einstellungen: "_s + name, [button] { button->click(); });
    }
    // Every macro in the macro editor.
    window->FillMakroLb();
    QListWidget* macros = controls.MakroLB;
    for (int row = 0; row < macros->count(); ++row)
        leaveByOk(u"Makro "_s + macros->item(row)->text(), [&] {
            macros->setCurrentRow(row);
            window->UpdateButtons();
            controls.EditMakroBtn->click();
        });
    const MainFControls main(*program->MainF);
    for (QAction* action : {main.AnwSimMp, main.UserMp})
        if (action && action->isEnabled()) leaveByOk(u"Menü: "_s + action->text(), [action] { action->trigger(); });
    EXPECT_GE(dialogsTried, 10) << dialogsTried;
}

// A button that deletes is never pressed by Return: in the program's windows (messages,
// settings with its lists, module window) and in every object and device editor.
TEST_F(EditorsLeaveTheProject, NoDeletingButtonTakesReturn) {
    const auto deleting = [](QWidget& root) {
        QStringList found;
        for (QPushButton* b : root.findChildren<QPushButton*>()) {
            const QString text = b->text().remove(u'&').toLower();
            if (!text.contains(u"lösch"_s) && !text.contains(u"entfern"_s)) continue;
            found << text;
            EXPECT_FALSE(b->autoDefault()) << text.toStdString() << " in " << root.windowTitle().toStdString();
            EXPECT_FALSE(b->isDefault()) << text.toStdString() << " in " << root.windowTitle().toStdString();
        }
        return found;
    };
    QStringList seen;
    for (QWidget* w : QApplication::topLevelWidgets()) seen << deleting(*w);
    for (int i = 0; i < home.ObjList.count(); ++i) {
        const TPSObj* o = home.ObjList.object(i);
        if (!o || !o->Used) continue;
        openObjectEditor(home.ObjList.text(i), [&](QDialog& d) { seen << deleting(d); });
    }
    for (int i = 0; i < home.ModulList.count(); ++i)
        openModuleEditor(home.ModulList.object(i), [&](QDialog& d) { seen << deleting(d); });
    seen.removeDuplicates();
    // The messages' "Löschen", the lists' and the time table's buttons among them.
    EXPECT_GE(seen.size(), 6) << seen.join(u", "_s).toStdString();
}

} // namespace

} // namespace quintor
