// Every command of the windows a user reaches, on the example home, with the windows
// built and opened as the program builds and opens them: each menu entry and tool
// button of the main window, each push button of the settings window (page by page),
// the object editor (page by page), the view editor (its menus and object commands),
// the module window and the hardware window is pressed once. Each must open a window
// or dialog, show a message, or be named in the table below with the reason why it
// does neither (disabled, or an effect the test checks). A command that does nothing
// fails. A question that deletes is answered by Return, which must keep everything, and
// in every dialog Return presses OK or the dialog's main action, never a button that
// deletes, prints, goes back or makes something. The outcome of every press is written
// to reachability.txt in the build folder.
#include "config/editor/tests/ProgramFixture.h"

#include "config/editor/RunWiring.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectLock.h"
#include "config/modules/ModulAuswF.h"
#include "config/objedit/ObjDefF.h"
#include "config/run/RunController.h"
#include "config/settings/EinstellF.h"
#include "config/viewedit/LayoutF.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/qt/ReturnTarget.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/EinstellFControls.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "testsupport/windows/RunControllerTestAccess.h"

#include <QApplication>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QToolBar>

#include <map>

namespace quintor {

namespace {

QString plain(QString text) { return text.remove(u'&').trimmed(); }

QString describe(const QWidget& w) {
    const QString title = w.windowTitle().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.windowTitle();
    return title;
}

// What a command may do besides opening a window or showing a message.
struct Expectation {
    QString reason;
    std::function<bool()> effect; // checked after the press when set
};

class ReachabilityTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* name : {"ZephCompile", "Dravix"})
            if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/") + QString::fromLatin1(name)))
                GTEST_SKIP() << name << " is not built";
        link(QStringLiteral("ZephCompile"));
        link(QStringLiteral("Dravix"));
        port = EngineTest::FreePort();
        storeLocalEngine(port);
        // The program as main() builds it: the windows, then the run commands.
        program = std::make_unique<QuintordeskProgram>(model, settings, static_cast<QuintordeskApplication*>(qApp));
        run = WireRunController(*program, settings, [this](const QString& object, int line, const QString& message) {
            program->GoToObj(object, line, message);
        });
        RunControllerTestAccess::pauses(*run).afterStopRequest = 200;
        runStartUp();
        // The example home, opened as the open command does.
        project = dataDir() + QStringLiteral("/Haus.SPG");
        QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), project);
        script.expect([this](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            files->selectFile(project);
            static_cast<QDialog*>(files)->accept();
        });
        ui().ffnen1->trigger();
        ASSERT_EQ(model.ProjectName, QStringLiteral("Haus"));
        model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
        model.EinstData.PortDravx = port;
        model.EinstData.HardwareDisabled = true;

        // From here on every modal dialog is recorded and closed; a dialog shown without
        // the dialog service (a raw exec(), a popup menu) is closed by the sweep timer.
        SetModalHook([this](QDialog& d) { return answer(d); });
        sweep.setInterval(20);
        QObject::connect(&sweep, &QTimer::timeout, [this] { sweepModal(); });
        sweep.start();
    }
    void TearDown() override {
        sweep.stop();
        SetModalHook({});
        if (run && run->engine().running()) {
            run->engine().kill();
            WaitEnded(run->engine(), 5000);
        }
        if (!log.isEmpty()) {
            QDir().mkpath(QStringLiteral("pictures"));
            QFile f(QStringLiteral("reachability.txt"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write((log + returnTargets).join(u'\n').toUtf8() + '\n');
        }
        ProgramFixture::TearDown();
    }

    int answer(QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            events << QStringLiteral("Meldung \"%1\"").arg(box->text().left(90));
            EXPECT_EQ(box->textFormat(), Qt::PlainText) << box->text().toStdString();
            // A question that deletes: Return answers it, and Return keeps everything.
            const QString text = box->text().toLower();
            const bool asks = box->button(QMessageBox::No) || box->button(QMessageBox::Cancel);
            if (asks && (text.contains(QStringLiteral("lösch")) || text.contains(QStringLiteral("überschrieb")))) {
                d.show();
                QPushButton* target = ReturnTarget(d);
                EXPECT_TRUE(target && (target == box->button(QMessageBox::No) ||
                                       target == box->button(QMessageBox::Cancel)))
                    << "Return in \"" << box->text().toStdString() << "\" does not keep";
                ++deletingQuestions;
                if (target) {
                    QTest::keyClick(box, Qt::Key_Return);
                    d.hide();
                    return d.result();
                }
            }
            // The careful answer: No, Cancel, else OK.
            for (auto b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                if (QAbstractButton* button = box->button(b)) {
                    d.show();
                    button->click();
                    break;
                }
            d.hide();
            return d.result();
        }
        events << QStringLiteral("Fenster \"%1\"").arg(describe(d));
        if (walker && !walking.contains(&d) && walker(d)) return QDialog::Rejected;
        checkReturn(d);
        return QDialog::Rejected;
    }
    // Shown as the program shows it, Return presses OK or the dialog's main action.
    void checkReturn(QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        if (!d.isVisible()) return;
        const QPushButton* target = ReturnTarget(d);
        const QString name = target ? plain(target->text()) : QStringLiteral("(nichts)");
        returnTargets << describe(d) + QStringLiteral(": Return → ") + name;
        EXPECT_FALSE(target && IsSideAction(target->text()))
            << "Return in " << describe(d).toStdString() << " presses " << name.toStdString();
        d.hide();
    }
    void sweepModal() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            events << QStringLiteral("Menü");
            popup->close();
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !walking.contains(modal)) {
            events << QStringLiteral("Fenster \"%1\"").arg(describe(*modal));
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        }
    }

    QSet<QWidget*> visibleWindows() const {
        QSet<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) out.insert(w);
        return out;
    }

    // Presses one command; the outcome goes to the log and is checked against the table.
    void press(const QString& where, const QString& name, bool enabled, const std::function<void()>& action) {
        const QString key = where + u'/' + plain(name);
        if (!enabled) {
            const auto it = expectations.find(key);
            log << key + QStringLiteral(": gesperrt") +
                       (it != expectations.end() ? QStringLiteral(" (") + it->second.reason + u')' : QString());
            EXPECT_TRUE(it != expectations.end()) << key.toStdString() << " is disabled without a reason in the table";
            return;
        }
        events.clear();
        const QSet<QWidget*> before = visibleWindows();
        action();
        QElapsedTimer clock;
        clock.start();
        // A run command goes on after its click: it is given time to end.
        while (run && run->busy() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Calls on a thread of their own answer a little later.
        clock.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (events.isEmpty() && (visibleWindows() - before - walking).isEmpty() && clock.elapsed() < 400);
        for (QWidget* w : visibleWindows() - before) {
            if (walking.contains(w)) continue;
            events << QStringLiteral("Fenster \"%1\"").arg(describe(*w));
            w->hide();
        }
        const auto it = expectations.find(key);
        if (events.isEmpty()) {
            log << key + QStringLiteral(": ") +
                       (it != expectations.end() ? it->second.reason : QStringLiteral("NICHTS"));
            EXPECT_TRUE(it != expectations.end()) << key.toStdString() << " opened nothing and showed no message";
        } else {
            log << key + QStringLiteral(": ") + events.join(QStringLiteral(", "));
        }
        if (it != expectations.end() && it->second.effect) {
            EXPECT_TRUE(it->second.effect()) << key.toStdString() << ": " << it->second.reason.toStdString();
        }
        ++pressed;
    }

    // The push buttons of a page that the user sees, each pressed once.
    void pressButtons(const QString& where, QWidget* page, const QStringList& skip = {}) {
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            if (!b->isVisible() || skip.contains(plain(b->text()))) continue;
            if (plain(b->text()).isEmpty()) continue;
            press(where, b->text(), b->isEnabled(), [b] { b->click(); });
        }
    }
    void pressActions(const QString& where, const QList<QAction*>& actions, const QStringList& skip = {}) {
        // A command may build its menu anew (the view list, say): the actions
        // it dropped are passed over.
        QList<QPointer<QAction>> guarded;
        for (QAction* a : actions)
            guarded << a;
        for (const QPointer<QAction>& guard : guarded) {
            QAction* a = guard.data();
            if (!a || a->isSeparator() || !a->isVisible() || skip.contains(plain(a->text()))) continue;
            if (QMenu* sub = a->menu()) {
                pressActions(where + u'/' + plain(a->text()), sub->actions(), skip);
                continue;
            }
            press(where, a->text(), a->isEnabled(), [a] { a->trigger(); });
        }
    }

    int port = 0;
    QString project;
    TRunController* run = nullptr;
    QTimer sweep;
    QStringList events;
    QStringList log;
    QStringList returnTargets; // each dialog's Return button, for the log
    int deletingQuestions = 0;
    QSet<QWidget*> walking;
    std::function<bool(QDialog&)> walker;
    std::map<QString, Expectation> expectations;
    int pressed = 0;
};

TEST_F(ReachabilityTest, EveryCommandOfTheExampleHomeOpensShowsOrIsNamed) {
    TMainF& w = *main();
    const int modules = model.ModulList.count();
    const int views = model.ViewList.count();
    auto engineRuns = [this] { return main()->PCUlmoActive(); };
    auto engineStopped = [this] { return !main()->PCUlmoActive(); };
    // Saved, and the lock lies beside the project file only.
    auto saved = [this] {
        return !model.ProjectChanged && QFile::exists(ProjectLockFileName(project)) &&
               QDir(dataDir()).entryList({QStringLiteral("*.lock")}, QDir::Files) ==
                   QStringList{QFileInfo(ProjectLockFileName(project)).fileName()} &&
               !QFile::exists(ProjectLockFileName(QStringLiteral("Haus.SPG")));
    };
    expectations = {
        {"Hauptfenster/Projekt/Speichern", {"speichert die Datei", saved}},
        {"Hauptfenster/Werkzeuge/Projekt speichern", {"speichert die Datei", saved}},
        {"Hauptfenster/Hilfe/Hilfetexte", {"keine Hilfetexte (README: What it does not do yet)", {}}},
        {"Hauptfenster/Werkzeuge/Hilfe aufrufen", {"keine Hilfetexte (README: What it does not do yet)", {}}},
        {"Hauptfenster/Ausführung/Compilieren und starten", {"startet die Dravix", engineRuns}},
        {"Hauptfenster/Werkzeuge/Ausführungscode erstellen und auf diesem PC starten",
         {"startet die Dravix", engineRuns}},
        {"Hauptfenster/Werkzeuge/Ausführung beenden", {"beendet die Dravix", engineStopped}},
        {"Hauptfenster/Ausführung/Ausführung beenden", {"beendet die Dravix", engineStopped}},
        {"Hauptfenster/Ausführung/Visualisierung",
         {"keine Dravix dieses Projekts läuft: Lumara ohne Parameter (hier fehlt es: die Meldung nennt es)",
          {}}},
        {"Hauptfenster/Projekt/Schnellsicherung",
         {"schreibt Haus_<Datum>-<Zeit>.SPG in den Projektordner",
          [this] { return !QDir(dataDir()).entryList({QStringLiteral("Haus_*.SPG")}).isEmpty(); }}},
        {"Einstellungen/Ansichten/Bild entfernen", {"die Ansicht hat kein Hintergrundbild", {}}},
        {"Einstellungen/PC-Modus/alle aktuellen Zeittabellen löschen",
         {"löscht die Zeittabellen-Dateien ohne Rückfrage",
          [this] { return !QFile::exists(dataDir() + QStringLiteral("/ObjTT.TCF")); }}},
        {"Objekt/Makro/Objekte/Variablen", {"zeigt die Auswahlliste neben dem Makrotext", {}}},
        {"Objekt/Makro/Anweisung", {"zeigt die Auswahlliste neben dem Makrotext", {}}},
        {"Objekt/Makro/Löschen", {"keine Variable ausgewählt", {}}},
        {"Objekt/Zeit-Tabelle/Eintrag löschen", {"kein Eintrag ausgewählt", {}}},
        {"Objekt/Visualisierung/Löschen", {"keine Darstellungsform ausgewählt", {}}},
        {"Objekt/Visualisierung/Zufügen", {"zeigt die Auswahl der Ansichten", {}}},
        {"Objekt/Visualisierung/Abbrechen", {"schliesst die Auswahl der Ansichten", {}}},
        {"Ansichteneditor/Objekte/markierte Objekte entfernen", {"kein Objekt markiert", {}}},
        {"Ansichteneditor/Markieren/Markierung entfernen", {"hebt die Markierung auf", {}}},
        {"Ansichteneditor/Markieren/Alles markieren", {"markiert alle Objekte der Ansicht", {}}},
        {"Ansichteneditor/Ansicht/Wohnzimmer", {"die Ansicht ist schon offen", {}}},
        {"Ansichteneditor/Ansicht/Bad", {"zeigt die Ansicht Bad im Editor", {}}},
        {"Ansichteneditor/Ansicht/Flur", {"zeigt die Ansicht Flur im Editor", {}}},
        {"Ansichteneditor/Einstellungen/unsichtbare Objekte anzeigen", {"schaltet die Anzeige um", {}}},
        {"Ansichteneditor/Objekt/Objekt aus Ansicht entfernen", {"nimmt das Objekt aus der Ansicht", {}}},
        {"Module/Hilfe", {"keine Hilfetexte (README: What it does not do yet)", {}}},
        {"Module/OK", {"schliesst das Fenster", [this] { return !program->ModulAuswF->isVisible(); }}},
        {"Module/Alle Module zurücksetzen", {"markiert alle Module für den nächsten Import", {}}},
        {"Hardware/FHZ/Neu", {"zeigt die Eingabe einer FHZ-Schnittstelle", {}}},
        {"Hardware/FHZ/OK", {"übernimmt die leere Eingabe nicht", {}}},
        {"Hardware/FHZ/Stoppen", {"kein Schnittstellenprogramm gestartet", {}}},
        {"Hardware/Gateways/Neu", {"zeigt die Eingabe eines Gateways", {}}},
        {"Hardware/Gateways/Verbindung testen", {"Gateway ohne Adresse: kein Test", {}}},
        {"Hardware/Gateways/Abbruch", {"schliesst die Eingabe", {}}},
    };
    // The arranging commands act on the marked objects or wait for the next press.
    for (const char* command : {"Verschieben", "Ausrichten vertikal", "Ausrichten horizontal", "Minimale Breite",
                                "Maximale Breite", "Minimale Höhe", "Maximale Höhe", "Gleicher Abstand vertikal",
                                "Gleicher Abstand horizontal"})
        expectations[QStringLiteral("Ansichteneditor/Positionierung/") + QString::fromUtf8(command)] = {
            QStringLiteral("ordnet die markierten Objekte an oder wartet auf den nächsten Klick"), {}};

    // --- Main window: every menu entry and tool button. "B&eenden" comes last.
    const QStringList later = {QStringLiteral("Beenden")};
    for (QAction* menu : w.menuBar()->actions()) {
        if (!menu->menu()) continue;
        if (menu->menu()->actions().isEmpty()) continue;
        pressActions(QStringLiteral("Hauptfenster/") + plain(menu->text()), menu->menu()->actions(), later);
    }
    pressActions(QStringLiteral("Hauptfenster/Werkzeuge"), ui().ToolBar1->actions());
    if (main()->PCUlmoActive()) RunToEnd(*run, [this] { ui().EndUlmoBt->trigger(); });

    // --- Settings window, page by page, opened from the main window.
    ui().EinstellungenMp->trigger();
    TEinstellF* settingsWindow = program->EinstellF.get();
    ASSERT_TRUE(settingsWindow->isVisible());
    walking.insert(settingsWindow);
    EinstellFControls s(*settingsWindow);
    for (int i = 0; i < s.PageControl1->count(); ++i) {
        s.PageControl1->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QWidget* page = s.PageControl1->widget(i);
        if (page == s.ObjectsPg) s.ObjLB->setCurrentItem(s.ObjLB->findItems(QStringLiteral("Licht_Wohnzimmer"), Qt::MatchExactly).value(0));
        if (page == s.ViewsPg && s.AnsichtLB->count() > 0) s.AnsichtLB->setCurrentRow(0);
        if (page == s.MacroPg && s.MakroLB->count() > 0) s.MakroLB->setCurrentRow(0);
        WritePicture(*settingsWindow, QStringLiteral("pictures"),
                     QStringLiteral("reach-settings-%1").arg(i));
        pressButtons(QStringLiteral("Einstellungen/") + plain(s.PageControl1->tabText(i)), page);
    }

    // --- The object editor, page by page, from the objects page.
    s.PageControl1->setCurrentWidget(s.ObjectsPg);
    s.ObjLB->setCurrentItem(s.ObjLB->findItems(QStringLiteral("Licht_Wohnzimmer"), Qt::MatchExactly).value(0));
    bool objectEditorWalked = false;
    walker = [&](QDialog& d) {
        auto* editor = dynamic_cast<TObjDefF*>(&d);
        if (!editor || objectEditorWalked) return false;
        objectEditorWalked = true;
        walking.insert(editor);
        editor->show();
        ObjDefFControls a(*editor);
        for (int i = 0; i < a.PageControl->count(); ++i) {
            if (!a.PageControl->isTabEnabled(i)) continue;
            a.PageControl->setCurrentIndex(i);
            QCoreApplication::processEvents();
            WritePicture(*editor, QStringLiteral("pictures"), QStringLiteral("reach-objdef-%1").arg(i));
            pressButtons(QStringLiteral("Objekt/") + plain(a.PageControl->tabText(i)), a.PageControl->widget(i));
        }
        editor->reject();
        walking.remove(editor);
        return true;
    };
    s.ObjBearbBtn->click();
    EXPECT_TRUE(objectEditorWalked);

    // --- The view editor, from the views page: its menus and the object commands.
    s.PageControl1->setCurrentWidget(s.ViewsPg);
    s.AnsichtLB->setCurrentRow(0);
    bool viewEditorWalked = false;
    walker = [&](QDialog& d) {
        auto* editor = dynamic_cast<TLayoutF*>(&d);
        if (!editor || viewEditorWalked) return false;
        viewEditorWalked = true;
        walking.insert(editor);
        editor->show();
        QCoreApplication::processEvents();
        WritePicture(*editor, QStringLiteral("pictures"), QStringLiteral("reach-view-editor"));
        for (QMenuBar* bar : editor->findChildren<QMenuBar*>())
            for (QAction* menu : bar->actions())
                if (menu->menu())
                    pressActions(QStringLiteral("Ansichteneditor/") + plain(menu->text()), menu->menu()->actions(),
                                 {QStringLiteral("Schliessen"), QStringLiteral("Beenden")});
        // The dimmer panel's own "an"/"aus" on the canvas belong to the view, not to
        // the editor: the view editor's click test tries every control of the home.
        pressButtons(QStringLiteral("Ansichteneditor"), editor, {QStringLiteral("an"), QStringLiteral("aus")});
        // The object commands on the view's first object ("entfernen" last).
        if (!editor->viewObjects().empty()) {
            TPSObj* first = editor->viewObjects().front();
            QList<QAction*> commands = editor->objectMenu()->actions();
            std::stable_partition(commands.begin(), commands.end(),
                                  [](QAction* a) { return !plain(a->text()).contains(QStringLiteral("entfernen")); });
            for (QAction* a : commands) {
                if (a->isSeparator()) continue;
                editor->openObjectMenu(*first, editor->mapToGlobal(QPoint(10, 10)));
                editor->objectMenu()->hide();
                press(QStringLiteral("Ansichteneditor/Objekt"), a->text(), a->isEnabled(), [a] { a->trigger(); });
            }
        }
        editor->reject();
        walking.remove(editor);
        return true;
    };
    s.LayOutBtn->click();
    EXPECT_TRUE(viewEditorWalked);
    walker = {};
    expectations["Einstellungen/Hilfe"] = {QStringLiteral("keine Hilfetexte (README: What it does not do yet)"), {}};
    expectations["Einstellungen/OK"] = {QStringLiteral("schliesst das Fenster"),
                                        [settingsWindow] { return !settingsWindow->isVisible(); }};
    press(QStringLiteral("Einstellungen"), s.HelpBtn1->text(), s.HelpBtn1->isEnabled(), [&s] { s.HelpBtn1->click(); });
    press(QStringLiteral("Einstellungen"), s.btClose->text(), true, [&s] { s.btClose->click(); });
    walking.remove(settingsWindow);

    // --- The module window and the hardware window, as the main window shows them.
    ui().ModulAuswMp->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(program->ModulAuswF->isVisible());
    walking.insert(program->ModulAuswF.get());
    WritePicture(*program->ModulAuswF, QStringLiteral("pictures"), QStringLiteral("reach-modules"));
    pressButtons(QStringLiteral("Module"), program->ModulAuswF.get());
    program->ModulAuswF->hide();
    walking.remove(program->ModulAuswF.get());
    // Return in the questions of "Löschen" (views, modules) and "Alle Module löschen" kept them all.
    EXPECT_EQ(model.ModulList.count(), modules);
    EXPECT_EQ(model.ViewList.count(), views);
    EXPECT_GE(deletingQuestions, 3);

    ui().MenHdw->trigger();
    QCoreApplication::processEvents();
    auto* hdw = static_cast<THdwInterfacesF*>(program->HdwInterfacesF.get());
    ASSERT_TRUE(hdw->isVisible());
    walking.insert(hdw);
    WritePicture(*hdw, QStringLiteral("pictures"), QStringLiteral("reach-hardware"));
    auto* stack = hdw->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    for (const QString& page : hdw->visiblePages()) {
        hdw->showPage(page);
        QCoreApplication::processEvents();
        pressButtons(QStringLiteral("Hardware/") + page, stack->currentWidget());
    }
    // The page buttons beside the pages (OK closes the window: below).
    for (QPushButton* b : hdw->findChildren<QPushButton*>()) {
        if (!b->isVisible() || stack->isAncestorOf(b) || plain(b->text()) == QStringLiteral("OK")) continue;
        const QString key = QStringLiteral("Hardware/Seiten/") + plain(b->text());
        expectations[key] = {QStringLiteral("zeigt die Seite"), [stack, b] {
                                 return stack->currentWidget()->objectName() == plain(b->text());
                             }};
        press(QStringLiteral("Hardware/Seiten"), b->text(), b->isEnabled(), [b] { b->click(); });
    }
    expectations["Hardware/OK"] = {QStringLiteral("schliesst das Fenster"), [hdw] { return !hdw->isVisible(); }};
    auto* ok = hdw->findChild<QPushButton*>(QStringLiteral("OKBt"));
    ASSERT_NE(ok, nullptr);
    press(QStringLiteral("Hardware"), ok->text(), ok->isEnabled(), [ok] { ok->click(); });
    hdw->hide();
    walking.remove(hdw);

    // --- Last: "B&eenden" closes the program (no unsaved changes to ask for).
    model.ProjectChanged = false;
    expectations["Hauptfenster/Projekt/Beenden"] = {"beendet das Programm", [this] { return !main()->isVisible(); }};
    press(QStringLiteral("Hauptfenster/Projekt"), ui().EndAppMp->text(), ui().EndAppMp->isEnabled(),
          [this] { ui().EndAppMp->trigger(); });
    EXPECT_GT(pressed, 60);
}

} // namespace

} // namespace quintor
