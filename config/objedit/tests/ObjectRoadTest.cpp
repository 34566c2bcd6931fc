// A new user's road through the object dialogs from the settings window, down
// to the saved project file.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/CopyObjF.h"
#include "config/objedit/NewObjF.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "testsupport/windows/MakroPageControls.h"
#include "config/objedit/RelObjF.h"
#include "config/objedit/MakroPage.h"
#include "config/macroedit/EditMakroF.h"
#include "config/macroedit/ObjActionF.h"

#include "testsupport/config/FixedHeaderFillers.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/TempXdg.h"
#include "common/qt/Clock.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"
#include "config/settings/EinstellF.h"
#include "testsupport/windows/EinstellFControls.h"
#include "config/settings/ProjectEdits.h"
#include "controls/ExtInpEdt.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/ListTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing listing fails the check on its first
// word.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the settings window with its editor hooks connected to the actual dialogs, so a test clicks
// the window's buttons and ends up in the model. Each modal dialog passes through one hook that
// uses up a single prepared answer. A test therefore calls answer() before the click that opens
// the dialog; text prompts are queued in prompts.inputs in the same way.
class ObjectRoad : public ::testing::Test {
protected:
    ObjectRoad() {
        PrepareTypedModel(m, prompts);
        // Both directories point into the temporary folder, so the files a test produces are found
        // there and vanish with it.
        s.ProgramDir = folder.path();
        s.DataDir = folder.path();
        // As the program sets them.
        hooks.newObject = [this](QString& name) { return RunNewObjF(m, window.get(), name); };
        hooks.copyObject = [this](const PPSObj& object) { return RunCopyObjF(m, window.get(), object); };
        hooks.openObjectEditor = [this](const PPSObj& object, int page, int line) {
            RunObjDefF(m, window.get(), object, page, line);
        };
        hooks.showReferences = [this](const QString& name, bool offerDelete) {
            return RunRelObjF(m, window.get(), name, offerDelete, SettingsTexts::objectInUse());
        };
        SetModalHook([this](QDialog& d) {
            // Taken out of next_ before it runs, so that act may call answer() itself for a dialog
            // opened from within this one. A moved-from std::function has no defined content,
            // hence the explicit reset.
            const std::function<int(QDialog&)> act = std::move(next_);
            next_ = {};
            // A dialog nobody prepared for fails the test and is rejected, so the run goes on
            // instead of waiting for a user.
            EXPECT_TRUE(act) << "unexpected dialog " << d.windowTitle().toStdString();
            return act ? act(d) : int(QDialog::Rejected);
        });
        window = std::make_unique<TEinstellF>(m, s, hooks, SettingsServices{});
        window->show();
        ui().PageControl1->setCurrentWidget(ui().ObjectsPg);
    }
    // The window goes first, while the model it works on still exists and still has its prompts.
    ~ObjectRoad() override {
        SetModalHook({});
        window.reset();
        m.setPrompts(nullptr);
    }
    // The next modal dialog is answered by act.
    template <class Dialog>
    void answer(std::function<void(Dialog&)> act) {
        // Captures act by value, because the function is kept in next_ and runs long after
        // answer() has returned.
        next_ = [this, act](QDialog& d) {
            // A dialog of another type fails the test and is turned away without running act or
            // being counted.
            auto* dialog = dynamic_cast<Dialog*>(&d);
            EXPECT_TRUE(dialog);
            if (!dialog) return int(QDialog::Rejected);
            // The hook replaces the modal run, so the dialog has to be shown here before act can
            // type and click in it.
            dialog->show();
            act(*dialog);
            // Counted once act is done, so a nested dialog is counted before the one that opened
            // it.
            ++answered;
            return dialog->result();
        };
    }
    EinstellFControls ui() { return EinstellFControls(*window); }
    // The buttons act on the current row, so tests call this first. A failed ASSERT leaves only
    // this helper.
    void select(const QString& name) {
        const QList<QListWidgetItem*> found = ui().ObjLB->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        ui().ObjLB->setCurrentItem(found.first());
    }

    TempXdgFolders xdg;
    QTemporaryDir folder;
    QueuedPrompts prompts;
    // Fixed fillers make two saves of the same project comparable byte by byte.
    ProjectModel m{FixedFillers('a', 'b')};
    ProgramSettings s;
    EditorHooks hooks;
    std::unique_ptr<TEinstellF> window;
    int answered = 0;
    std::function<int(QDialog&)> next_;
};

// One continuous run, each stage building on the objects of the one before: create a switch, use
// it in a macro, copy it, rename it, list its uses, decline its deletion, save and reload, cancel
// an edit, compile. A failure early on therefore tends to show up again further down.
TEST_F(ObjectRoad, NewCopyRenameReferencesAndSaveKeepTheNewNameEverywhere) {
    ASSERT_TRUE(ui().NewObjBtn->isEnabled());
    answer<TNewObjF>([](TNewObjF& f) {
        QTest::keyClicks(child<TExtInpEdt>(f, "ObjNam"), u"Licht_Flur"_s);
        QTest::keyClicks(child<QLineEdit>(f, "ObjDescr"), u"Licht im Flur"_s);
        // value(0) gives a null pointer when the type is missing, where first() would not be
        // allowed on an empty list.
        child<QListWidget>(f, "ObjTypBox")->setCurrentItem(child<QListWidget>(f, "ObjTypBox")->findItems(u"Schalter"_s, Qt::MatchExactly).value(0));
        child<QPushButton>(f, "OKBtn")->click();
    });
    ui().NewObjBtn->click();
    ASSERT_TRUE(ui().ObjLB->currentItem());
    EXPECT_EQ(ui().ObjLB->currentItem()->text(), u"Licht_Flur"_s);

    // A macro that uses the switch: typed lines, a menu statement, a variable
    // and its run settings on the object editor's macro page.
    prompts.inputs.push_back(u"Abend"_s);
    ui().NewMakroBtn->click();
    TPSObj* evening = m.ObjList.find(u"Abend"_s);
    ASSERT_TRUE(evening);
    answer<TObjDefF>([this](TObjDefF& f) {
        EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).MakroPg);
        TMakroPage& page = *ObjDefFControls(f).macroPage();
        QTest::keyClicks(MakroPageControls(page).AnwMBox, u"Licht_Flur einschalten"_s);
        QTest::keyClick(MakroPageControls(page).AnwMBox, Qt::Key_Return);
        QTest::keyClicks(MakroPageControls(page).AnwMBox, u"// Licht_Flur bleibt an"_s);
        // Three dialogs deep: this answer is set inside the object editor's, and the one for
        // TObjActionF inside this one. Each is prepared just before the action that opens its
        // dialog, since next_ holds only one at a time.
        answer<TEditMakroF>([this](TEditMakroF& e) {
            answer<TObjActionF>([](TObjActionF& d) {
                const int at = d.actionList()->findText(u" ausschalten"_s);
                d.actionList()->setCurrentIndex(at);
                // setCurrentIndex does not emit activated, which Qt sends only for a choice by the
                // user, so the test emits it by hand.
                emit d.actionList()->activated(at);
                d.accept();
            });
            const int at = e.objectBox()->findText(u"Licht_Flur"_s);
            ASSERT_GE(at, 0);
            e.objectBox()->setCurrentIndex(at);
            // Emitting this opens TObjActionF, so its answer has to be in place by now.
            emit e.objectBox()->activated(at);
            e.accept();
        });
        MakroPageControls(page).MakroMenBtn->click();
        // This choice is checked again after reloading, where it returns as ETI=256 in the file
        // and ExecTime 256 in the model.
        MakroPageControls(page).SWCB->setCurrentIndex(9); // "jede Minute"
        // The three cells of the row become the one VarList entry "Zaehler;Zahl;0;". The table
        // takes ownership of the items.
        MakroPageControls(page).VGrid->setItem(0, 0, new QTableWidgetItem(u"Zaehler"_s));
        MakroPageControls(page).VGrid->setItem(0, 1, new QTableWidgetItem(u"Zahl"_s));
        MakroPageControls(page).VGrid->setItem(0, 2, new QTableWidgetItem(u"0"_s));
        picture(f, u"TObjDefF-road-macro"_s);
        ObjDefFControls(f).OKBtn->click();
    });
    ui().EditMakroBtn->click();
    // The statement from the menu comes first although it was added last, and carries QChar(28)
    // after the dash; typed lines have no such mark.
    EXPECT_EQ(evening->AnwList.texts(), QStringList({u"-"_s + QChar(28) + u"Licht_Flur ausschalten"_s,
                                                     u"-Licht_Flur einschalten"_s, u"-// Licht_Flur bleibt an"_s}));

    select(u"Licht_Flur"_s);
    answer<TCopyObjF>([](TCopyObjF& f) {
        QTest::keyClicks(child<QLineEdit>(f, "NewObjNameEd"), u"Licht Bad"_s);
        child<QPushButton>(f, "Button1")->click();
    });
    ui().CopyBt->click();
    const TPSObj* bath = m.ObjList.find(u"Licht_Bad"_s);
    ASSERT_TRUE(bath);
    EXPECT_EQ(bath->ObjTyp, u"Schalter"_s);

    // The rename on the object editor's general page.
    select(u"Licht_Flur"_s);
    // For a switch the editor opens on the general page, for the macro above on the macro page.
    // The new name is queued before the click that asks for it.
    answer<TObjDefF>([this](TObjDefF& f) {
        EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).AllgemeinPg);
        prompts.inputs.push_back(u"Flurlicht"_s);
        ObjDefFControls(f).ChangeNameBt->click();
        picture(f, u"TObjDefF-road"_s);
        ObjDefFControls(f).OKBtn->click();
    });
    ui().ObjBearbBtn->click();
    EXPECT_TRUE(ListTexts(ui().ObjLB).contains(u"Flurlicht"_s));
    EXPECT_FALSE(ListTexts(ui().ObjLB).contains(u"Licht_Flur"_s));
    // The rename has to reach the lines of other objects' macros, not just the object list.
    EXPECT_EQ(evening->AnwList.text(1), u"-Flurlicht einschalten"_s);

    select(u"Flurlicht"_s);
    QStringList listed;
    answer<TRelObjF>([&](TRelObjF& f) {
        listed = ListTexts(child<QListWidget>(f, "RelObjLB"));
        EXPECT_EQ(child<QLabel>(f, "HeadLab")->text(), u"Flurlicht  wird in folgenden Makros verwendet:"_s);
        picture(f, u"TRelObjF-road"_s);
        child<QPushButton>(f, "OKBtn")->click();
    });
    ui().RelObjBtn->click();
    // Two of the macro's three lines: the // line is renamed along with the others, as the reload
    // below shows, but does not count as a use. The mark of the menu statement stays in the listed
    // text.
    EXPECT_EQ(listed, QStringList({u"Abend  :  "_s + QChar(28) + u"Flurlicht ausschalten"_s,
                                   u"Abend  :  Flurlicht einschalten"_s}));

    // Deleting it asks first; OK keeps it.
    answer<TRelObjF>([](TRelObjF& f) { child<QPushButton>(f, "OKBtn")->click(); });
    ui().DeleteObjBtn->click();
    EXPECT_TRUE(m.ObjList.contains(u"Flurlicht"_s));
    // In order of closing: new object, action, statement, macro in the object editor, copy,
    // rename, references, deletion. The two names given by text prompt are not among them.
    EXPECT_EQ(answered, 8); // the statement dialog inside the macro editor too
    picture(*window, u"TEinstellF-objects"_s);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();

    const QString file = folder.filePath(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(m, s, file, SaveMode::Direct));
    // A second model with the same type tables but no prompts, so that what is checked below can
    // only come from the file.
    ProjectModel back;
    back.InitGlobalDefs();
    LoadStateInfoList(back);
    LoadTypStrRec(back);
    RebuildTypList(back);
    // Loading works on a copy of the settings, as s is used again for the later saves.
    ProgramSettings s2 = s;
    QStringList lines;
    LoadOptions options;
    options.observer = [&](const ProjectLine& line) { lines << line.text; };
    ASSERT_EQ(LoadProjectFile(back, s2, file, options), LoadResult::Loaded);
    // Searches the raw lines without regard to case, so a leftover old name is found in whatever
    // record it stands. The description "Licht im Flur" does not match, having blanks and no
    // underscore.
    EXPECT_TRUE(lines.filter(u"Licht_Flur"_s, Qt::CaseInsensitive).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.filter(u"Flurlicht"_s).isEmpty());
    const TPSObj* renamed = back.ObjList.find(u"Flurlicht"_s);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->ObjTyp, u"Schalter"_s);
    EXPECT_EQ(renamed->ObjDescr, u"Licht im Flur"_s);
    ASSERT_TRUE(back.ObjList.find(u"Licht_Bad"_s));
    const TPSObj* eveningBack = back.ObjList.find(u"Abend"_s);
    ASSERT_TRUE(eveningBack);
    EXPECT_EQ(eveningBack->AnwList.texts(),
              QStringList({u"-"_s + QChar(28) + u"Flurlicht ausschalten"_s, u"-Flurlicht einschalten"_s,
                           u"-// Flurlicht bleibt an"_s}));
    // The macro's records, in the order the file keeps them.
    const QStringList records = lines.filter(QRegularExpression(u"^(OT=|OK=|\\*P=|\\*V=|ETI=|EXE=)"_s));
    // In the file a macro line starts with *P= where the model has its dash: "-Flurlicht
    // einschalten" is written as "*P=Flurlicht einschalten".
    for (const QString& record :
         {u"OT=Makro"_s, u"*P="_s + QChar(28) + u"Flurlicht ausschalten"_s, u"*P=Flurlicht einschalten"_s,
          u"*P=// Flurlicht bleibt an"_s, u"*V=Zaehler;Zahl;0;-1"_s, u"ETI=256"_s, u"EXE=4"_s, u"OK=M"_s, u"OT=Schalter"_s})
        EXPECT_TRUE(records.contains(record)) << record.toStdString() << "\n" << records.join(u'\n').toStdString();
    EXPECT_EQ(eveningBack->ExecTime, 256);
    // The record in the file ends in -1, but the loaded entry stops after the last semicolon, just
    // as it was entered.
    EXPECT_EQ(eveningBack->VarList.texts(), QStringList({u"Zaehler;Zahl;0;"_s}));

    // Cancel after changes leaves the saved file as it was (same save time and fillers).
    const QDateTime now = QDateTime::currentDateTime();
    setClock([now] { return now; });
    // Puts the clock back on every way out of the test, including a failed ASSERT and the skip
    // below, which both return early.
    struct Restore {
        ~Restore() { setClock({}); }
    } restore;
    // Saved once more under the frozen clock, because the first save carried the real time and
    // could not serve for comparison.
    ASSERT_TRUE(SaveProjectFile(m, s, file, SaveMode::Direct));
    const QByteArray saved = fileBytes(file);
    select(u"Flurlicht"_s);
    answer<TObjDefF>([this](TObjDefF& f) {
        // Name, macro text and run setting are all changed before Cancel, so each of them would
        // show up as a difference in the bytes.
        prompts.inputs.push_back(u"Anders"_s);
        ObjDefFControls(f).ChangeNameBt->click();
        ObjDefFControls(f).PageControl->setCurrentWidget(ObjDefFControls(f).MakroPg);
        MakroPageControls(*ObjDefFControls(f).macroPage()).AnwMBox->setPlainText(u"Flurlicht umschalten"_s);
        MakroPageControls(*ObjDefFControls(f).macroPage()).SWCB->setCurrentIndex(1);
        ObjDefFControls(f).CancelBtn->click();
    });
    ui().ObjBearbBtn->click();
    ASSERT_TRUE(SaveProjectFile(m, s, file, SaveMode::Direct));
    EXPECT_EQ(fileBytes(file), saved);

    // The compiler takes the saved project.
    const QString compiler = QStringLiteral(HA_BIN_DIR "/ZephCompile");
    // Leaves the test here when the compiler is absent; failures recorded before this point still
    // count.
    if (!QFile::exists(compiler)) GTEST_SKIP() << "ZephCompile is not built";
    // The compiler is given Act_File.$$$ and not Haus.SPG, so the project is saved again as the
    // work file.
    ASSERT_TRUE(SaveProjectFile(m, s, file, SaveMode::WorkFile));
    QProcess zeph;
    zeph.start(compiler, {u"C"_s, folder.filePath(u"Act_File.$$$"_s), folder.path() + u'/'});
    // Also false if the process never started, so the exit code is read only after a finished run.
    ASSERT_TRUE(zeph.waitForFinished(60000));
    // On failure the compiler's listing is printed, as it says more than the exit code.
    EXPECT_EQ(zeph.exitCode(), 0) << fileBytes(folder.filePath(u"Act_File.LST"_s)).toStdString();
    EXPECT_TRUE(fileBytes(folder.filePath(u"Act_File.LST"_s)).startsWith("SUCCESS"));
    EXPECT_TRUE(QFile::exists(folder.filePath(u"Act_File.QVE"_s)));
}

// The objects page's two edit buttons carry one caption with two access keys and
// open the same editor; the macro right locks only the first.
TEST_F(ObjectRoad, TheTwoEditButtonsOpenTheSameEditor) {
    CreateObj(m, u"Licht"_s, true, false);
    // The object was put straight into the model, past the window, so the list must be refilled
    // before the row can be selected.
    window->FillObjLb();
    select(u"Licht"_s);
    window->UpdateButtons();
    // The ampersand marks the access key: E on the first button, B on the second. Both rounds
    // expect the same start page and a visible macro tab.
    for (const auto& [button, label] : {std::pair{ui().ObjBearbBtn, "B&earbeiten"}, {ui().ObjEditStdBt, "&Bearbeiten"}}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(button->text(), QString::fromUtf8(label));
        ASSERT_TRUE(button->isEnabled());
        // Reset for each button and set inside the dialog, so the check after the click also fails
        // if no editor opened.
        bool macroShown = false;
        answer<TObjDefF>([&](TObjDefF& f) {
            ObjDefFControls editor(f);
            EXPECT_EQ(editor.PageControl->currentWidget(), editor.AllgemeinPg);
            macroShown = editor.PageControl->isTabVisible(editor.PageControl->indexOf(editor.MakroPg));
            editor.CancelBtn->click();
        });
        button->click();
        EXPECT_TRUE(macroShown);
    }
    EXPECT_EQ(answered, 2);
    // Without the macro right the second stays open to the user.
    window->setAccessMask(0x10);
    window->ApplyAccessRights();
    EXPECT_FALSE(ui().ObjBearbBtn->isEnabled());
    EXPECT_TRUE(ui().ObjEditStdBt->isEnabled());
}

TEST_F(ObjectRoad, ConfirmedDeletionDropsTheObjectAndItsListRows) {
    CreateObj(m, u"Licht"_s, true, false);
    CreateObj(m, u"Abend"_s, true, false)->AnwList.add(u"-Licht einschalten"_s);
    auto view = std::make_unique<TViewInfo>();
    view->ListInfoViewP = std::make_unique<TListViewInfo>();
    view->ListInfoViewP->ObjectList.add(u"O;Licht;1;0;"_s);
    // release() gives the pointer to the list, and the test no longer frees the view.
    m.ViewList.add(u"Flur"_s, view.release());
    window->FillObjLb();
    select(u"Licht"_s);
    QStringList listed;
    answer<TRelObjF>([&](TRelObjF& f) {
        // Copied while the dialog is open, because the form and its list are not at hand after the
        // click returns.
        listed = ListTexts(child<QListWidget>(f, "RelObjLB"));
        child<QPushButton>(f, "DelConfirmBt")->click();
    });
    ui().DeleteObjBtn->click();
    // A row in a view's list is a use as well and is told apart from a placement by "(Liste)".
    EXPECT_EQ(listed, QStringList({u"Abend  :  Licht einschalten"_s, u"Ansicht \"Flur\" (Liste)"_s}));
    EXPECT_FALSE(m.ObjList.contains(u"Licht"_s));
    // Only the row is dropped; the view itself stays in ViewList.
    EXPECT_EQ(m.ViewList.object(0)->ListInfoViewP->ObjectList.count(), 0);
}

} // namespace

} // namespace quintor
