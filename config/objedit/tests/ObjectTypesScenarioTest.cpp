// A new user's road: a type "Gartenmarkise" with three states and pictures, an
// object of that type placed in two views with two representations, two
// time-table rows and a channel of a module; the project is saved, compiled by
// ZephCompile and run by the engine, which answers the object's time table.
#include "config/model/ProjectMode.h"
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/DeviceBindingPanel.h"
#include "config/objedit/DeviceF.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "config/objedit/SelectModuleF.h"
#include "config/objedit/TimeTablePage.h"
#include "config/objedit/VisuPage.h"
#include "config/objedit/tests/ObjEditControls.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "testsupport/qt/TempXdg.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "config/model/DefaultsFile.h"
#include "config/model/NewObject.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"
#include "config/model/UserTypes.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/viewedit/TypDefF.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Takes one user-defined object type from the dialogs to a running engine and checks the result at
// several points on the way. The test fills a ProjectModel from a golden project, works the type
// dialog and the object editor through their buttons, saves and rereads the project, compiles it
// and asks the engine over XML-RPC for the time table. Later steps rest on earlier ones: the type
// must exist before the object is created, and the editor must be accepted before saving. Queued
// inputs, picture names and dialog handlers replace the user, so their order must match the order
// of the clicks.
std::string FirstString(XmlRpcValue answer) {
    return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                   answer[0].type() == XmlRpc::XmlRpcValueType::String
               ? answer[0].getString()
               : "<not one text>";
}

// The plain lines of a project file, LF-ended.
std::string Plain(const std::string& bytes) {
    // The first line is read for the key and left out of the result, so expected strings cannot
    // match the header. Without a key the other lines pass through unchanged. SplitFileLines must
    // yield at least one line, since front() on an empty vector is undefined.
    std::vector<std::string> lines = SplitFileLines(bytes);
    const auto key = ScrambleKeyFromHeader(lines.front());
    std::string out;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (key) DescrambleLine(*key, lines[i]);
        out += lines[i] + '\n';
    }
    return out;
}

QByteArray GoldenProjectText() {
    QFile f(QStringLiteral(HA_SOURCE_DIR "/compiler/project/tests/data/Haus.txt"));
    // ASSERT_TRUE does not compile in a function that returns a value, so a missing file is
    // recorded as a failure and the function still returns, with an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Column 2 goes to the clock editor and any other column to the duration editor. The text is typed
// without colons: "080000" is stored as 08:00:00.
void typeTime(TTimeTablePage& page, int row, int column, const QString& typed) {
    page.selectCell(row, column);
    TClockInpE* edit = column == 2 ? page.clockEdit() : page.durationEdit();
    edit->selectAll();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
}

// Column 0 picks a value, any other column a day. A failed ASSERT leaves this helper but not the
// test that called it, which then goes on with the cell unset.
void choose(TTimeTablePage& page, int row, int column, const QString& text) {
    page.selectCell(row, column);
    QComboBox* box = column == 0 ? page.valueBox() : page.dayBox();
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

// The new placement takes the representation that is current on the page, so the order of addView
// calls and NewVisuBT clicks decides which view gets which one.
void addView(TVisuPage& page, const QString& view) {
    child<QAbstractButton>(page, "AddViewBt")->click();
    const auto found = page.viewChooser()->findItems(view, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << view.toStdString();
    page.viewChooser()->setCurrentItem(found.first());
    child<QAbstractButton>(page, "SelectViewBt")->click();
}

TEST(ObjectTypesScenario, AUserTypeWithTimesAndAChannelReachesTheRunningEngine) {
    // The last part runs both programs for real; without them the test is skipped before anything
    // has been set up.
    for (const char* program : {"ZephCompile", "Dravix"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    TempXdgFolders xdg;
    EngineTest::TempFolder folder;
    // The same port is written into the project settings and handed to the engine at start, so the
    // two agree.
    const int port = EngineTest::FreePort();
    QueuedPrompts prompts;
    ProjectModel m;
    ProgramSettings s;
    // The model refers to a local queue. prompts is declared before m and therefore destroyed
    // after it.
    m.setPrompts(&prompts);
    m.InitProductIdentity();
    m.InitGlobalDefs();
    m.InitDayList();
    // The type tables are filled before the project is read; the reread model further down goes
    // through the same steps.
    LoadStateInfoList(m);
    LoadTypStrRec(m);
    RebuildTypList(m);
    const QString projectFile = QString::fromStdString((folder.path() / "Haus.SPG").string());
    LoadProjectData(m, s, GoldenProjectText(), projectFile);
    // The golden project has to supply what the dialogs pick later: module Aktor1 and two views to
    // place the object in.
    ASSERT_TRUE(m.ModulList.contains(u"Aktor1"_s));
    ASSERT_GE(m.ViewList.count(), 2);
    m.EinstData.IPDravx = u"127.0.0.1"_s;
    m.EinstData.PortDravx = port;
    QStringList pictures;
    SetVisuPageServices({[&](QString& name) {
                             if (pictures.isEmpty()) return false;
                             name = pictures.takeFirst();
                             return true;
                         },
                         {},
                         {}});

    { // The type: "Markise" is a built-in type, so the user names his own.
        TTypDefF types(m, [&](QString& name) {
            if (pictures.isEmpty()) return false;
            name = pictures.takeFirst();
            return true;
        });
        // One click takes one input. The first click uses "Markise" and is refused because the
        // name exists, the second uses "Gartenmarkise", and the three state clicks use the rest.
        // An extra prompt anywhere would shift the names that follow.
        prompts.inputs = {u"Markise"_s, u"Gartenmarkise"_s, u"oben"_s, u"halb"_s, u"unten"_s};
        child<QAbstractButton>(types, "NeuTypBtn")->click();
        EXPECT_EQ(prompts.messages.value(0), UserTypeTexts::exists());
        child<QAbstractButton>(types, "NeuTypBtn")->click();
        for (int i = 0; i < 3; ++i)
            child<QAbstractButton>(types, "NeuZustBtn")->click();
        for (int i = 0; i < 3; ++i) {
            types.statesBox()->setCurrentRow(i);
            // Queued right before the click that takes it, so row 0 gets RUP_Marq_1, row 1
            // RUP_Marq_2 and row 2 RUP_Marq_3. The saved TypDefB line is checked for this pairing.
            pictures << u"RUP_Marq_"_s + QString::number(i + 1);
            child<QAbstractButton>(types, "ZustBitBtn")->click();
        }
        types.resize(520, 320);
        types.show();
        picture(types, u"scenario-type-definitions"_s);
        types.accept();
    }
    ASSERT_NE(m.TypDefList.find(u"Gartenmarkise"_s), nullptr);

    // The object of that type, edited in the object editor.
    const PPSObj awning =
        CreateNewObject(m, PlanNewObject(u"Markise_Terrasse"_s, u"Gartenmarkise"_s), u"Markise Terrasse"_s);
    ASSERT_TRUE(awning);
    {
        TDefStart start;
        TObjDefF editor(m, awning, start);
        editor.resize(760, 620);
        editor.show();
        const int typeIndex = ObjDefFControls(editor).ObjTypBox->findText(u"Gartenmarkise"_s);
        ASSERT_GE(typeIndex, 0);
        ObjDefFControls(editor).ObjTypBox->setCurrentIndex(typeIndex);
        // QComboBox emits textActivated for a choice by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the editor react.
        emit ObjDefFControls(editor).ObjTypBox->textActivated(u"Gartenmarkise"_s);
        EXPECT_EQ(awning->ObjTyp, u"Gartenmarkise"_s);

        // Two views, each with its own representation.
        auto* visu = editor.findChild<TVisuPage*>();
        ASSERT_NE(visu, nullptr);
        ObjDefFControls(editor).PageControl->setCurrentWidget(visu);
        addView(*visu, u"Wohnen"_s);
        // Wohnen is placed while Standard is current. The new representation "Gross" then becomes
        // current, so Keller is placed with that one.
        prompts.inputs = {u"Gross"_s};
        child<QAbstractButton>(*visu, "NewVisuBT")->click();
        addView(*visu, u"Keller"_s);
        picture(editor, u"scenario-visualisation"_s);

        // Two time-table rows.
        auto* times = editor.findChild<TTimeTablePage*>();
        ASSERT_NE(times, nullptr);
        ASSERT_TRUE(ObjDefFControls(editor).PageControl->isTabVisible(ObjDefFControls(editor).PageControl->indexOf(times)));
        ObjDefFControls(editor).PageControl->setCurrentWidget(times);
        // The value choices are the three states of the user's type, oben, halb and unten.
        EXPECT_EQ(times->valueBox()->count(), 3);
        choose(*times, 0, 0, u"unten"_s);
        choose(*times, 0, 1, u"Montag-Freitag"_s);
        typeTime(*times, 0, 2, u"080000"_s);
        choose(*times, 1, 0, u"oben"_s);
        choose(*times, 1, 1, u"Samstag/Sonntag"_s);
        typeTime(*times, 1, 2, u"213000"_s);
        // No other cell is selected after the last time is typed, so the editor is left explicitly
        // before the picture is taken.
        times->leaveEditor();
        picture(editor, u"scenario-time-table"_s);

        // The channel under module Aktor1.
        auto* binding = editor.findChild<TDeviceBindingPanel*>();
        ASSERT_NE(binding, nullptr);
        ObjDefFControls(editor).PageControl->setCurrentWidget(ObjDefFControls(editor).AllgemeinPg);
        ScriptedDialogs dialogs;
        // Both handlers are queued before the button is clicked, in the order in which the dialogs
        // appear: module first, then device. The cast to a reference throws if a different dialog
        // turns up.
        dialogs.expect([](QDialog& d) {
            auto& chooser = dynamic_cast<TfmSelectModule&>(d);
            TfmSelectModuleControls(chooser).modules()->setCurrentItem(TfmSelectModuleControls(chooser).modules()->findItems(u"Aktor1"_s, Qt::MatchExactly).first());
            child<QAbstractButton>(chooser, "btOK")->click();
        });
        dialogs.expect([](QDialog& d) {
            auto& device = dynamic_cast<TfmDevice&>(d);
            // Channel 2 becomes the part after the colon in the address ABC0001:2, which is
            // checked in the panel and again in the saved file.
            TfmDeviceControls(device).channelEdit()->setText(u"2"_s);
            TfmDeviceControls(device).valueKeyEdit()->setText(u"STATE"_s);
            device.kindBox()->setCurrentIndex(0);
            child<QAbstractButton>(device, "btOK")->click();
        });
        child<QAbstractButton>(*binding, "btConnectToHdw")->click();
        EXPECT_EQ(binding->hardwareAddress(), u"ABC0001:2"_s);
        picture(editor, u"scenario-general"_s);
        ObjDefFControls(editor).OKBtn->click();
        // The collected prompt messages are printed on failure, since a refusal by the editor
        // would show up there.
        ASSERT_EQ(editor.result(), QDialog::Accepted) << prompts.messages.join(u'|').toStdString();
    }
    ASSERT_TRUE(awning->TimeTabList);
    // The empty field after the last semicolon is the duration, which was not entered.
    EXPECT_EQ(awning->TimeTabList->texts(),
              (QStringList{u"unten;Montag-Freitag;08:00:00;"_s, u"oben;Samstag/Sonntag;21:30:00;"_s}));
    ASSERT_EQ(awning->Plan.size(), 2u);
    EXPECT_EQ(awning->Plan[0].VisuName, u"Standard"_s);
    EXPECT_EQ(awning->Plan[1].VisuName, u"Gross"_s);

    // Saved: the project file holds the type, the placements, the rows and the channel.
    // In multi-project mode the user types travel inside the project file too.
    SetProjectModeFlag(m, true);
    ASSERT_TRUE(SaveProjectFile(m, s, projectFile, SaveMode::Direct));
    // Cleared again so that the defaults file and the work file are written without the
    // multi-project flag.
    SetProjectModeFlag(m, false);
    s.DataDir = QString::fromStdString(folder.path().string());
    ASSERT_TRUE(SaveDefaultsFile(m, s.DataDir));
    const std::string defaults = Plain(EngineTest::ReadFile(folder.path() / "QuintorZephX.GLD"));
    EXPECT_NE(defaults.find("TypDef=Gartenmarkise;1Z:oben;2Z:halb;3Z:unten;\n"), std::string::npos) << defaults;
    const std::string saved = Plain(EngineTest::ReadFile(fs::path(projectFile.toStdString())));
    // A *TT line keeps the row as text, a *T line as numbers: state index, day bits, seconds since
    // midnight. "unten" is the third state, so index 2; Monday to Friday is 2+4+8+16+32 = 62;
    // 08:00 is 8*3600 = 28800. For the other row, "oben" is 0, the weekend is 1+64 = 65 and 21:30
    // is 77400.
    for (const char* line :
         {"TypDef=Gartenmarkise;1Z:oben;2Z:halb;3Z:unten;\n",
          "TypDefB=Gartenmarkise;1B:RUP_Marq_1;2B:RUP_Marq_2;3B:RUP_Marq_3\n", "Gartenmarkise;1Z:oben;2Z:halb;3Z:unten;MAX=3",
          "@Object=Markise_Terrasse", "@Plan\n", "Wohnen;Standard;", "Keller;Gross;5;5;", "@Visu\n",
          "*TT=unten;Montag-Freitag;08:00:00;\n", "*TT=oben;Samstag/Sonntag;21:30:00;\n", "*T=2;62;28800;0\n",
          "*T=0;65;77400;0\n", "ABC0001:2", "*S=Zeittabelle;4;1;0;1;"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;

    // Read back: the same type and rows.
    {
        // A fresh model with its own settings, so what is found here can only come from the file
        // or the built-in tables.
        ProjectModel back;
        ProgramSettings s2;
        back.InitProductIdentity();
        back.InitGlobalDefs();
        back.InitDayList();
        LoadStateInfoList(back);
        LoadTypStrRec(back);
        RebuildTypList(back);
        ASSERT_EQ(LoadProjectFile(back, s2, projectFile), LoadResult::Loaded);
        const TPSObj* o = back.ObjList.find(u"Markise_Terrasse"_s);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ObjTyp, u"Gartenmarkise"_s);
        EXPECT_EQ(o->TimeTabList->count(), 2);
        ASSERT_TRUE(back.TypDefList.find(u"Gartenmarkise"_s));
        // Art shows that the type came back as the user's own and not as a built-in one.
        EXPECT_EQ(back.TypDefList.find(u"Gartenmarkise"_s)->Art, ArtUserDefined);
    }

    // Compiled and run: the engine shows the object's time table.
    const QString workFile = QString::fromStdString((folder.path() / kWorkFileName).string());
    ASSERT_TRUE(SaveProjectFile(m, s, workFile, SaveMode::WorkFile));
    fs::create_directory(folder.path() / "hist");
    const std::string output = (folder.path() / "compile.out").string();
    // The compiler reads the work file, and its Act_File.QVE is what the engine is started with.
    // The listing and the captured output are printed if it ends with a status other than 0.
    const int status = RunProgramToEnd(
        {EngineTest::ProgramPath("ZephCompile"), "C", workFile.toStdString(), std::string(HA_BIN_DIR) + "/"}, output);
    ASSERT_EQ(status, 0) << EngineTest::ReadFile(folder.path() / "Act_File.LST") << EngineTest::ReadFile(output);
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), folder.path() / "Act_File.QVE", port)) << engine.output();
    std::string table;
    // The object's index inside the engine is not known here, so indices are tried in turn until
    // an answer contains 28800, the first row's time. The limit lies ten above the model's object
    // count. Without a hit table stays empty and the checks below fail.
    for (int index = 0; index < m.ObjList.count() + 10 && table.empty(); ++index) {
        const std::string answer = FirstString(engine.call("comdravix", Params({1110, std::to_string(index)})));
        if (answer.find("&28800&") != std::string::npos) table = answer;
    }
    // "count;object index;" and "weekday bits&time&duration&value;" per row.
    EXPECT_NE(table.find("62&28800&0&unten;"), std::string::npos) << table;
    EXPECT_NE(table.find("65&77400&0&oben;"), std::string::npos) << table;
    // rfind with position 0 can match only at the start, so this asks whether the answer begins
    // with "2;", the count of rows.
    EXPECT_EQ(table.rfind("2;", 0), 0u) << table;
    engine.stop();
    // The services and the model hold references to locals of this test, so both are detached
    // before it ends.
    SetVisuPageServices({});
    m.setPrompts(nullptr);
}

} // namespace

} // namespace quintor
