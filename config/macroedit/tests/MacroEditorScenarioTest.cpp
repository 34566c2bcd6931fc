// A macro built through the editor's dialogs as a user would, saved by the
// model's writer, compiled by ZephCompile and run by Dravix; and every dialog
// written as a picture.
#include "config/macroedit/EditMakroF.h"
#include "config/macroedit/ObjActionF.h"
#include "config/macroedit/StatementDialogs.h"
#include "config/macroedit/WennBedF.h"

#include "common/xmlrpc/XmlRpcParams.h"
#include "testsupport/config/MacroProject.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "controls/ClockInpE.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/qt/WritePicture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Works the editor's widgets and compares the resulting statements with expected texts. A step
// that opens a modal dialog has two parts: WhenOpen queues the answer, then Choose or a mouse
// click opens the dialog, whose event loop runs that answer. The first test carries one macro from
// the dialogs through the project file and the compiler into a running engine, and watches the
// light there. The others check that dialogs rebuild the statement they were given, and what
// cancel and accept do to an object's lines. kMenu follows the "-" in a stored menu statement.
const QChar kMenu = QChar(28);

void Grab(QWidget& w, const QString& name) {
    w.adjustSize();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(WritePicture(w, u"shots/macro"_s, name)) << name.toStdString();
}

// Runs what once the next modal dialog is open (the caller then opens it).
template <class Dialog> void WhenOpen(std::function<void(Dialog&)> what, bool* seen) {
    // Call this before the step that opens the dialog: that step blocks in the dialog's loop,
    // where the timer fires. what is copied into the timer, but seen is a plain pointer and must
    // stay valid until then.
    QTimer::singleShot(0, [what, seen] {
        auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        *seen = d != nullptr;
        // A modal dialog of another type is closed, or the test would hang in its event loop; seen
        // is then false and the caller's assertion reports it.
        if (d)
            what(*d);
        else if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
}

// The text must match an entry exactly, including the leading blank of actions such as "
// einschalten". activated is emitted by hand because setCurrentIndex does not send it. A failed
// assertion leaves only this function, not the calling test.
void Choose(QComboBox* box, const QString& text) {
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    emit box->activated(at);
}

class MacroEditorScenario : public ::testing::Test {
protected:
    MacroEditorScenario() { macrotest::FillMacroProject(m); }
    // The lookup result is dereferenced at once, so name must be an object of the test project.
    TPSObj& obj(const QString& name) { return *m.ObjList.find(name); }
    ProjectModel m;
};

TEST_F(MacroEditorScenario, AMacroBuiltInTheDialogsSwitchesTheLightInTheEngine) {
    // The later half starts both programs, so without them the test is skipped before any window
    // opens.
    for (const char* program : {"ZephCompile", "Dravix"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    TPSObj& abend = obj(u"Abend"_s);
    abend.AnwList.add(u"-// getippt"_s); // a typed line survives after the menu statements
    TEditMakroF editor(m);
    editor.Init0();
    editor.Init(abend);
    editor.show();

    bool seen = false;
    WhenOpen<TObjActionF>(
        [](TObjActionF& d) {
            Choose(d.actionList(), u" einschalten"_s);
            Grab(d, u"ObjActionF"_s);
            d.accept();
        },
        &seen);
    Choose(editor.objectBox(), u"Licht"_s);
    ASSERT_TRUE(seen);

    WhenOpen<TMakroWaitF>(
        [](TMakroWaitF& d) {
            d.durationEntry()->setFocus();
            // Typing starts at the first digit of the mask, so 000005 becomes 00:00:05 and the
            // statement "warte 5 Sekunden".
            d.durationEntry()->setCursorPosition(0);
            QTest::keyClicks(d.durationEntry(), u"000005"_s);
            Grab(d, u"MakroWaitF"_s);
            d.accept();
        },
        &seen);
    Choose(editor.statementBox(), u"warten"_s);
    ASSERT_TRUE(seen);

    WhenOpen<TObjActionF>(
        [](TObjActionF& d) {
            Choose(d.actionList(), u" ausschalten"_s);
            d.accept();
        },
        &seen);
    Choose(editor.objectBox(), u"Licht"_s);
    ASSERT_TRUE(seen);
    EXPECT_EQ(editor.statementList().lines(),
              QStringList({u"Licht einschalten"_s, u"warte 5 Sekunden"_s, u"Licht ausschalten"_s}));

    // The last statement is selected: the condition encloses it.
    WhenOpen<TWennBedF>(
        [](TWennBedF& d) {
            // Object, operator, value, in this order: choosing the object refills the operators
            // and clears the value.
            Choose(d.row(0).objects, u"Temperatur"_s);
            Choose(d.row(0).operators, u"groesser"_s);
            d.row(0).values->setEditText(u"21,5"_s);
            Grab(d, u"WennBedF"_s);
            d.accept();
        },
        &seen);
    QTest::mouseClick(editor.findChild<QPushButton*>(u"ifBtn"_s), Qt::LeftButton);
    ASSERT_TRUE(seen);
    Grab(editor, u"EditMakroF"_s);
    QTest::mouseClick(editor.findChild<QPushButton*>(u"OKBtn"_s), Qt::LeftButton);
    ASSERT_TRUE(editor.okClicked());

    const QString M = u"-"_s + kMenu;
    // The condition was put around the selected last statement only, which is now indented by two
    // blanks between "wenn" and "wenn-Block-Ende". The typed line has no menu prefix and stays
    // behind the statements.
    EXPECT_EQ(abend.AnwList.texts(),
              QStringList({M + u"Licht einschalten"_s, M + u"warte 5 Sekunden"_s,
                           M + u"wenn Temperatur groesser 21,5 dann"_s, M + u"  Licht ausschalten"_s,
                           M + u"wenn-Block-Ende"_s, u"-// getippt"_s}));

    // Saved by the model's writer, compiled by the real compiler.
    const int port = EngineTest::FreePort();
    // The project names the local machine and the same free port that engine.start gets below, so
    // the test's calls reach this engine.
    m.EinstData.IPCentr = u"127.0.0.1"_s;
    m.EinstData.IPDravx = u"127.0.0.1"_s;
    m.EinstData.PortDravx = port;
    // Must lie above the 21,5 of the condition; otherwise the block would be skipped and the light
    // would stay on after the wait.
    obj(u"Temperatur"_s).StartVal = u"22,0"_s;
    QTemporaryDir dir;
    ProgramSettings s;
    // The work file, the listing and the compiled program are all looked up in this temporary
    // folder, which goes away with dir.
    s.DataDir = dir.path();
    ASSERT_TRUE(SaveProjectFile(m, s, dir.path() + u"/Haus.SPG"_s, SaveMode::WorkFile));
    const fs::path folder = dir.path().toStdString();
    ChildProcess compiler({EngineTest::ProgramPath("ZephCompile"), "C", (folder / "Act_File.$$$").string(),
                           std::string(HA_BIN_DIR) + "/"},
                          (folder / "compile.out").string());
    // No exit code within 60 seconds counts as -1 and fails like a compiler error; the listing is
    // then part of the message.
    ASSERT_EQ(compiler.Wait(std::chrono::seconds(60)).value_or(-1), 0)
        << EngineTest::ReadFile(folder / "Act_File.LST");
    // rfind from position 0 finds the word only at the very start, so the listing has to begin
    // with SUCCESS.
    ASSERT_EQ(EngineTest::ReadFile(folder / "Act_File.LST").rfind("SUCCESS", 0), 0u);

    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder, folder / "Act_File.QVE", port)) << engine.output();
    auto waitFor = [&](const std::string& want) {
        std::string last;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            XmlRpcValue r = engine.call("getvarbyname", Params({1, "LICHT"}));
            last = r.type() == XmlRpc::XmlRpcValueType::Array && r.size() > 0 ? r[0].asString() : "<none>";
            if (last == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "LICHT: " << last << "\n" << engine.output();
        return false;
    };
    // The light has to be seen off first, or the "an" below would not prove that the macro
    // switched it on.
    ASSERT_TRUE(waitFor("LICHT=aus"));
    // The engine call names the macro by its position in the object list, so the list must still
    // be in the order in which it was saved.
    const int index = m.ObjList.indexOf(u"Abend"_s);
    EXPECT_EQ(engine.call("startmacroidx", Params({index})), Params({1}));
    EXPECT_TRUE(waitFor("LICHT=an"));
    // After the wait, 22,0 is above 21,5: the block switches it off again.
    EXPECT_TRUE(waitFor("LICHT=aus"));
}

// Init splits a statement into the widgets and accept builds it again, so where a dialog is
// accepted unchanged, the same text must come back.
TEST_F(MacroEditorScenario, EachDialogOpensWithAnExistingStatementAndIsWrittenAsAPicture) {
    TObjActionF rollo(m);
    rollo.Init(&obj(u"Abend"_s), obj(u"Rollo"_s), u"Rollo"_s, u"Rollo fahren auf \"halb_offen\""_s);
    EXPECT_EQ(rollo.actionList()->currentText(), u" fahren auf"_s);
    rollo.show();
    Grab(rollo, u"ObjActionF-Rollo"_s);
    rollo.accept();
    EXPECT_EQ(rollo.statement(), u"Rollo fahren auf \"halb_offen\""_s);

    TObjActionF dimmer(m);
    dimmer.Init(&obj(u"Abend"_s), obj(u"Dimmer"_s), u"Dimmer"_s, u"Dimmer setzen auf 50"_s);
    dimmer.show();
    Grab(dimmer, u"ObjActionF-Dimmer"_s);
    dimmer.accept();
    EXPECT_EQ(dimmer.statement(), u"Dimmer setzen auf 50"_s);

    TObjActionF text(m);
    // Character 7 stands for a line break within a statement, so the memo shows "a" and "b" on two
    // lines. The escape takes exactly four digits; the b after it is text.
    text.Init(&obj(u"Abend"_s), obj(u"Meldung"_s), u"Meldung"_s, u"Meldung setzen auf \"a\u0007b\""_s);
    EXPECT_EQ(text.memo()->toPlainText(), u"a\nb"_s);
    text.show();
    Grab(text, u"ObjActionF-Meldung"_s);

    TObjActionF light(m);
    light.Init(&obj(u"Abend"_s), obj(u"Licht"_s), u"Licht"_s, u"Licht einschalten für 45 Sekunden"_s);
    // The 45 seconds appear as 00:00:45 in the field and are written back in words, not as a clock
    // time.
    EXPECT_EQ(light.durationEntry()->text(), u"00:00:45"_s);
    light.accept();
    EXPECT_EQ(light.statement(), u"Licht einschalten für 45 Sekunden"_s);

    TMakroWaitF wait;
    wait.Init(u"warte (\"01:00:00\")"_s);
    EXPECT_EQ(wait.durationEntry()->text(), u"01:00:00"_s);
    wait.accept();
    EXPECT_EQ(wait.statement(), u"warte (\"01:00:00\")"_s);

    TMakroSelectFileF file(m);
    file.Init(statements::FileMode::Sound, u"Wave-Datei abspielen (\"/tmp/klang.wav\")"_s);
    EXPECT_EQ(file.nameEdit()->text(), u"/tmp/klang.wav"_s);
    file.show();
    Grab(file, u"MakroSelectFileF"_s);

    TSendEmailF mail(m);
    // Address and body share one quoted text, separated by a comma, with character 7 again for the
    // line break.
    mail.Init(u"e-mail senden (\"a@b.de,Zeile 1\u0007Zeile 2\")"_s);
    EXPECT_EQ(mail.addressEdit()->text(), u"a@b.de"_s);
    EXPECT_EQ(mail.textEdit()->toPlainText(), u"Zeile 1\nZeile 2"_s);
    mail.show();
    Grab(mail, u"SendEmailF"_s);
    mail.accept();
    EXPECT_EQ(mail.statement(), u"e-mail senden (\"a@b.de,Zeile 1\u0007Zeile 2\")"_s);

    TSelectMakroF choice(m);
    choice.Init(statements::MacroChoice::Call, u"Makro aufrufen Licht_aus"_s, u"Abend"_s);
    // Stops here if Init selected nothing, because the next line dereferences the current item.
    ASSERT_NE(choice.list()->currentItem(), nullptr);
    EXPECT_EQ(choice.list()->currentItem()->text(), u"Licht_aus"_s);
    choice.show();
    Grab(choice, u"SelectMakroF"_s);
    choice.accept();
    EXPECT_EQ(choice.statement(), u"Makro aufrufen Licht_aus"_s);

    TWennBedF condition(m);
    // Uses both rows and the link: the weekday goes to row 0, "und" to the link box and the time
    // to row 1.
    const QString line = u"wenn Wochentag ist \"Montag\" und Uhrzeit groesser \"07:00:00\" dann"_s;
    condition.Init(line);
    EXPECT_EQ(condition.row(1).time->text(), u"07:00:00"_s);
    condition.show();
    Grab(condition, u"WennBedF-zwei-Zeilen"_s);
    condition.accept();
    EXPECT_EQ(condition.statement(), line);

    TWennBedF sun(m);
    sun.Init(u"wenn Uhrzeit >= Sonnenaufgang dann"_s);
    // The field shows sunrise in its short form SA, and accept writes the full word again.
    // startsWith allows for whatever the mask puts behind the two letters.
    EXPECT_TRUE(sun.row(0).time->text().startsWith(u"SA"_s));
    sun.accept();
    EXPECT_EQ(sun.statement(), u"wenn Uhrzeit >= Sonnenaufgang dann"_s);
}

TEST_F(MacroEditorScenario, CancelLeavesTheLinesAndARangeBlockIsWrittenNormalised) {
    TPSObj& temp = obj(u"Temperatur"_s);
    temp.AnwList.add(u"-typed"_s);
    bool seen = false;
    {
        // The inner scope ends this editor before a second one is opened on the same object.
        TEditMakroF editor(m);
        editor.Init(temp, {macrolines::BlockMode::Range, {}, u"10"_s, u"20.5"_s});
        editor.show();
        WhenOpen<TObjActionF>(
            [](TObjActionF& d) {
                Choose(d.actionList(), u" einschalten"_s);
                d.accept();
            },
            &seen);
        Choose(editor.objectBox(), u"Licht"_s);
        Grab(editor, u"EditMakroF-Bereich"_s);
        editor.reject();
    }
    EXPECT_EQ(temp.AnwList.texts(), QStringList({u"-typed"_s}));

    TEditMakroF editor(m);
    editor.Init(temp, {macrolines::BlockMode::Range, {}, u"10"_s, u"20.5"_s});
    WhenOpen<TObjActionF>(
        [](TObjActionF& d) {
            Choose(d.actionList(), u" einschalten"_s);
            d.accept();
        },
        &seen);
    Choose(editor.objectBox(), u"Licht"_s);
    editor.accept();
    // The bounds are brought to one form on accept: "10" gains a decimal place, and the point in
    // "20.5" becomes a comma.
    EXPECT_EQ(editor.blockKey().from, u"10,0"_s);
    EXPECT_EQ(editor.blockKey().to, u"20,5"_s);
    // The typed line plus five for the block: its head, WENN, the statement, ENDEWENN and its end.
    // The WENN line is therefore at index 2.
    EXPECT_EQ(temp.AnwList.count(), 6);
    EXPECT_EQ(temp.AnwList.text(2), u"-"_s + QChar(23) + u"WENN Temperatur ZWISCHEN 10,0 UND 20,5 DANN"_s);
}

} // namespace

} // namespace quintor
