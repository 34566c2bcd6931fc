// The shipped example home on the road with the real programs: ZephCompile compiles
// examples/home/Haus.SPG, Dravix runs it against SimCentral with the home's fixture,
// and the client, signed on as the home's user, sets the bathroom's set point, which
// reaches the central as the thermostat's SET_TEMPERATURE.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/viewedit/LayoutF.h"
#include "controls/ExtInpEdt.h"
#include "controls/ImageWidget.h"
#include "controls/InputDialog.h"
#include "testsupport/ChildProcess.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <map>
#include <typeinfo>

namespace lumara {

namespace ClientE2e {
namespace {

// Three end-to-end tests share a fixture that starts a simulated central, compiles a project into
// an engine file, runs the engine on it and signs the client on. The order matters, since the
// engine is pointed at the central's port and the client needs a running engine. Results are
// checked at both ends: on the widgets of the client's views and in the central's request log,
// which is polled because a request may arrive after the click has returned. Project files are
// copied into the fixture's folder before compiling, so the shipped home stays as it is.
const std::filesystem::path kSource = HA_SOURCE_DIR;

// The engine file's lines as plain text, the engine's own port set to port (the
// shipped home names 2110).
std::string PlainEngineFile(const std::string& bytes, int port) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    std::string out;
    // Set only when the first line is a scramble header. A file without one passes through as it
    // is, apart from the port and the CRLF line ends.
    std::optional<unsigned char> key;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The header is left out of the result, as it would announce a scrambling that the plain
        // lines after it no longer have.
        if (i == 0 && IsScrambleHeader(line)) {
            key = ScrambleKeyFromHeader(line);
            continue;
        }
        if (key) DescrambleLine(*key, line);
        // Tested after descrambling, because the prefix can be read only then.
        if (line.rfind("HDWIP=", 0) == 0) {
            // HDWIP=central;own address;port;...
            std::size_t first = line.find(';');
            // A failed search is handed on as npos instead of being searched from: npos + 1 wraps
            // to 0 and would find the first semicolon again.
            std::size_t second = first == std::string::npos ? first : line.find(';', first + 1);
            std::size_t third = second == std::string::npos ? second : line.find(';', second + 1);
            // With port 5000, "HDWIP=a;b;2110;x" becomes "HDWIP=a;b;5000;x": the head keeps the
            // second semicolon and the tail brings the third. Without a third semicolon the line
            // ends after the port; with fewer than two it stays unchanged.
            if (second != std::string::npos)
                line = line.substr(0, second + 1) + std::to_string(port) +
                       (third == std::string::npos ? std::string() : line.substr(third));
        }
        out += line + "\r\n";
    }
    return out;
}

// The shared control class a view control is (the view editor's picture is one).
std::string ControlKind(QWidget& control) {
    // The cast also accepts classes derived from ImageWidget, which typeid would name differently,
    // so pictures of editor and client compare as equal.
    if (dynamic_cast<ImageWidget*>(&control)) return "ImageWidget";
    // QWidget is polymorphic, so typeid gives the control's real class, not QWidget. The text
    // depends on the compiler and serves only for comparing within one run.
    return typeid(control).name();
}

// Adds the central to the base fixture's folder, port, engine and client. The helpers use ASSERT
// macros, which leave only the helper itself, so the tests wrap the calls in
// ASSERT_NO_FATAL_FAILURE to stop there too.
class ExampleHomeRoad : public ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        // A skip in SetUp keeps the test body from running, but TearDown still follows; the base
        // is therefore set up before this check.
        for (const char* program : {"ZephCompile", "SimCentral"})
            if (!std::filesystem::exists(EngineTest::ProgramPath(program)))
                GTEST_SKIP() << program << " is not built";
    }
    void TearDown() override {
        // The base is torn down while the central is still up. After a skip central is empty and
        // the reset does nothing.
        ClientE2eTest::TearDown();
        central.reset();
    }

    // The central of the home's fixture on its own port, logging every request.
    void startCentral() {
        centralLog = (folder.path() / "central.log").string();
        central = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                EngineTest::ProgramPath("SimCentral"), "--xmlrpc", std::to_string(centralPort), "--devices",
                (kSource / "testsupport/sims/fixtures/example-home.txt").string(), "--log", centralLog},
            (folder.path() / "central.out").string());
        ASSERT_TRUE(central->Spawned());
        // A spawned process need not be listening yet, so the port is probed before an engine is
        // pointed at it.
        ASSERT_TRUE(waitFor([&] { return LoopbackPortAnswers(centralPort); }));
    }
    // The shipped home (or that project) compiled as the configuration program compiles
    // it and run here.
    void startHome(const std::filesystem::path& project = kSource / "examples/home/Haus.SPG") {
        // The compiler's Act_File.LST and Act_File.QVE are read from beside this copy. Overwriting
        // lets a second startHome in the same test replace the first project.
        const std::filesystem::path work = folder.path() / "Act_File.$$$";
        std::filesystem::copy_file(project, work, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(RunProgramToEnd({EngineTest::ProgramPath("ZephCompile"), "C", work.string(),
                                   std::string(HA_BIN_DIR) + "/"},
                                  (folder.path() / "compile.out").string()),
                  0)
            << EngineTest::ReadFile(folder.path() / "Act_File.LST");
        engineFile = folder.path() / "Haus.QVE";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the engine starts. Binary mode keeps the CRLF line ends as they are.
        std::ofstream(engineFile, std::ios::binary)
            << PlainEngineFile(EngineTest::ReadFile(folder.path() / "Act_File.QVE"), port);
        engine = std::make_unique<EngineTest::EngineProcess>();
        engine->noHardware = false;
        const std::string p = std::to_string(centralPort);
        // With centralPort 40000 this reads 2000=40000,2001=40000,2010=40000, so all three entries
        // name the one simulated central. It must be set before start.
        engine->extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + p + ",2001=" + p + ",2010=" + p};
        ASSERT_TRUE(engine->start(folder.path(), engineFile, port)) << engine->output();
        // A started engine may not answer yet, so the call is repeated until it returns 1, for 20
        // seconds at most.
        ASSERT_TRUE(waitFor([&] { return call("comdravix", Params({200})) == Params({1}); }, 20000))
            << engine->output();
    }
    // Closes the client and stops the engine.
    void stopHome() {
        // The client goes first, while the engine can still take its sign-off. A wrong exit status
        // is only an EXPECT, so the engine is released in any case and startHome can make a new
        // one.
        closeClient();
        EXPECT_EQ(engine->stop(), EngineTest::EngineProcess::kQuitStatus) << engine->output();
        engine.reset();
    }
    // The client signed on as the home's user.
    void signOn() {
        // Queued before startClient, because the sign-on form appears while the client starts and
        // this handler has to answer it.
        dialogs.expect([](QDialog& d) {
            auto* form = qobject_cast<TCheckSignonF*>(&d);
            ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
            form->nameEdit()->setText(QStringLiteral("Bewohner"));
            form->passwordEdit()->setText(QStringLiteral("demo1234"));
            d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
        });
        startClient();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
        // The status alone is not enough: open() looks names up in the view list, which must have
        // been filled.
        ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    }
    // Finds the view by its exact name, case included, and gives nullptr for an unknown one. The
    // position in views() is also the index that openView and viewWindow take.
    TLumaraShowF* open(const QString& name) {
        int index = -1;
        for (std::size_t i = 0; i < client->views().size(); ++i)
            if (client->views()[i].Name == name) index = static_cast<int>(i);
        if (index < 0) return nullptr;
        client->openView(index);
        TLumaraShowF* window = nullptr;
        // The window is fetched anew at each poll, as it may not exist right after openView.
        waitFor([&] { return (window = client->viewWindow(index)) && window->isVisible(); });
        return window;
    }
    bool centralLogShows(const std::string& text) {
        // Reads the whole log again at each poll, so a match from earlier in the test counts as
        // well.
        return waitFor([&] { return EngineTest::ReadFile(centralLog).find(text) != std::string::npos; },
                       20000);
    }

    // Chosen once for each test's fixture object, so engines started one after the other in a test
    // reach the same central.
    int centralPort = EngineTest::FreePort();
    std::string centralLog;
    std::unique_ptr<ChildProcess> central;
};

TEST_F(ExampleHomeRoad, TheSetPointSetInTheBathroomReachesTheCentral) {
    ASSERT_NO_FATAL_FAILURE(startCentral());
    ASSERT_NO_FATAL_FAILURE(startHome());
    // The engine reads the set point at its start.
    ASSERT_TRUE(centralLogShows("getValue [ZXH0000003:3,SET_TEMPERATURE]"))
        << EngineTest::ReadFile(centralLog);
    ASSERT_NO_FATAL_FAILURE(signOn());
    TLumaraShowF* bad = open(QStringLiteral("Bad"));
    ASSERT_NE(bad, nullptr);
    // The engine gives the names as the compiler wrote them (upper case).
    QWidget* setPoint = nullptr;
    // Collected only for the failure message, to show which objects the view does hold.
    QStringList shown;
    for (QWidget* w : bad->findChildren<QWidget*>()) {
        if (w->objectName().startsWith(QStringLiteral("Obj_"))) shown << w->objectName();
        if (w->objectName().compare(QStringLiteral("Obj_Sollwert_Bad"), Qt::CaseInsensitive) == 0)
            setPoint = w;
    }
    ASSERT_NE(setPoint, nullptr) << shown.join(u' ').toStdString();
    // A widget without this property yields an invalid QVariant, which reads as false.
    ASSERT_TRUE(setPoint->property("clickable").toBool()) << "the set point takes no input";
    // Numbers outside the thermostat's range (6 to 30) are refused in the input box,
    // which names the range and stays open; nothing goes out.
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr) << d.windowTitle().toStdString();
        auto* field = input->findChild<TExtInpEdt*>(QStringLiteral("EingFeld"));
        ASSERT_NE(field, nullptr);
        auto* range = input->findChild<QLabel*>(QStringLiteral("RangeLb"));
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->text(), QStringLiteral("Wertebereich: 6 bis 30"));
        // 5 and 31 lie just beyond the two ends; -5 tries a sign and 1000 a longer number.
        for (const char* typed : {"5", "31", "-5", "1000"}) {
            SCOPED_TRACE(typed);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromLatin1(typed));
            // Shows that the field took every character, so the refusal comes from Return and not
            // from filtered typing.
            ASSERT_EQ(field->text(), QString::fromLatin1(typed));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(input->findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(),
                      QStringLiteral("Erlaubt sind Werte von 6 bis 30"));
        }
        Shoot(d, QStringLiteral("example-home-set-point-refused"));
        // The box is still open after the refusals, so the handler has to close it itself, without
        // a value.
        input->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    QTest::mouseClick(setPoint, Qt::LeftButton, {}, QPoint(5, 5));
    // Had no box opened, the checks in the handler would have been passed over silently; this
    // catches that.
    ASSERT_TRUE(dialogs.allUsed());
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr) << d.windowTitle().toStdString();
        auto* field = input->findChild<TExtInpEdt*>(QStringLiteral("EingFeld"));
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("21,5"));
        Shoot(d, QStringLiteral("example-home-set-point"));
        input->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    QTest::mouseClick(setPoint, Qt::LeftButton, {}, QPoint(5, 5));
    // The value is typed with a decimal comma and logged with a point. The closing bracket is left
    // out, so further decimals such as 21.500000 match too.
    EXPECT_TRUE(centralLogShows("setValue [ZXH0000003:3,SET_TEMPERATURE,21.5"))
        << EngineTest::ReadFile(centralLog);
    // the values go out in order: none of the refused ones came before
    const std::string log = EngineTest::ReadFile(centralLog);
    const std::string set = "setValue [ZXH0000003:3,SET_TEMPERATURE,";
    const std::size_t first = log.find(set);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.substr(first + set.size(), 4), "21.5") << log;
    // Searching on from first + 1 finds any second set request, so exactly one may have gone out.
    EXPECT_EQ(log.find(set, first + 1), std::string::npos) << log;
    EXPECT_TRUE(Shoot(*bad, QStringLiteral("example-home-bad")));
}

// The living-room lamp keeps a time table in the engine: a right click on it
// offers "Zeittabelle", which opens the table.
TEST_F(ExampleHomeRoad, TheLampsTimeTableIsReachedFromItsView) {
    ASSERT_NO_FATAL_FAILURE(startCentral());
    ASSERT_NO_FATAL_FAILURE(startHome());
    ASSERT_NO_FATAL_FAILURE(signOn());
    TLumaraShowF* wohnzimmer = open(QStringLiteral("Wohnzimmer"));
    ASSERT_NE(wohnzimmer, nullptr);
    QWidget* lamp = nullptr;
    for (QWidget* w : wohnzimmer->findChildren<QWidget*>())
        if (w->objectName().compare(QStringLiteral("Obj_Licht_Wohnzimmer"), Qt::CaseInsensitive) == 0) lamp = w;
    ASSERT_NE(lamp, nullptr);
    // The widget carries its object's position in the client's list; the object is used only for
    // the failure message below.
    const int at = lamp->property("objListPos").toInt();
    const TPSObj& obj = *client->objects()[static_cast<std::size_t>(at)];
    // a real window system follows the right press with a context-menu event,
    // which the lamp leaves to the view's canvas
    QTest::mouseClick(lamp, Qt::RightButton, {}, QPoint(5, 5));
    // QTest sends just the mouse events, so this one is made by hand. sendEvent delivers it before
    // returning, and the menus can be checked at once.
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(5, 5), lamp->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(lamp, &context);
    EXPECT_FALSE(wohnzimmer->popupMenu()->isVisible());
    ASSERT_TRUE(wohnzimmer->objectMenu()->isVisible())
        << "kind " << QString(obj.ObjKind).toStdString() << " hardware " << obj.HdwTyp << " device " << obj.DevCode;
    bool opened = false;
    dialogs.expect([&opened](QDialog& d) {
        EXPECT_NE(qobject_cast<TObjTimeTableF*>(&d), nullptr) << d.metaObject()->className();
        Shoot(d, QStringLiteral("example-home-lamp-timetable"));
        opened = true;
        d.reject();
    });
    wohnzimmer->objectMenu()->hide();
    wohnzimmer->objectMenu()->findChild<QAction*>(QStringLiteral("TimeTableMp"))->trigger();
    // The table may open after trigger has returned. Waiting here also keeps the captured flag
    // alive until the handler has run.
    EXPECT_TRUE(waitFor([&] { return opened; }));
}

// For every object of the example home's views, the view editor draws the control
// the client draws: as shipped, and with the numbers' representations set to other
// output kinds (the dimmer's to a gauge).
TEST_F(ExampleHomeRoad, TheViewEditorDrawsWhatTheClientDraws) {
    using Drawn = std::map<std::string, std::string>; // "view object" -> control class
    ASSERT_NO_FATAL_FAILURE(startCentral());
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "other output kinds" : "as shipped");
        quintor::ProjectModel m;
        m.InitGlobalDefs();
        quintor::ProgramSettings settings;
        const QString home = QString::fromStdString((kSource / "examples/home/Haus.SPG").string());
        ASSERT_EQ(quintor::LoadProjectFile(m, settings, home), quintor::LoadResult::Loaded);
        // The two rounds share one folder and need different names: copy_file without an overwrite
        // option fails on an existing target.
        const std::filesystem::path project = folder.path() / (changed ? "Changed.SPG" : "Haus.SPG");
        if (changed) {
            const std::map<QString, int> kinds{
                {"Dimmer_Esstisch", 1}, {"Temperatur_Bad", 3}, {"Ventil_Bad", 2}, {"Sollwert_Bad", 0}};
            for (const auto& [name, kind] : kinds) {
                quintor::TPSObj* o = m.ObjList.find(name);
                ASSERT_TRUE(o && !o->VisuForm.empty()) << name.toStdString();
                o->VisuForm[0].OutKindNumIdx = kind;
            }
            ASSERT_TRUE(quintor::SaveProjectFile(m, settings, QString::fromStdString(project.string()),
                                                 quintor::SaveMode::Normal));
        } else {
            std::filesystem::copy_file(kSource / "examples/home/Haus.SPG", project);
        }
        Drawn editor;
        for (int v = 0; v < m.ViewList.count(); ++v) {
            const QString view = m.ViewList.text(v);
            quintor::TLayoutF ed(m, settings);
            ed.Init(view, v);
            for (int i = 0; i < m.ObjList.count(); ++i) {
                const quintor::TPSObj* o = m.ObjList.object(i);
                // Objects without a control in this view give null and are left out. Names are put
                // in upper case on both sides, since the engine delivers them that way.
                if (QWidget* c = o ? ed.controlOf(*o) : nullptr)
                    editor[(view + u' ' + o->ObjNam.toUpper()).toStdString()] = ControlKind(*c);
            }
            if (changed) WritePicture(ed, QStringLiteral("e2e-shots"), QStringLiteral("same-kinds-editor-") + view);
        }
        // Guards the comparison below, which two empty maps would pass.
        ASSERT_EQ(editor.size(), 7u);

        ASSERT_NO_FATAL_FAILURE(startHome(project));
        ASSERT_NO_FATAL_FAILURE(signOn());
        Drawn drawn;
        // Several keys can name the same view, which is then opened again and its entries
        // rewritten with the same keys. The view name is the text before the first space, so "Bad
        // SOLLWERT_BAD" gives "Bad"; this relies on view names without spaces.
        for (const auto& [key, _] : editor) {
            const QString view = QString::fromStdString(key.substr(0, key.find(' ')));
            TLumaraShowF* window = open(view);
            ASSERT_NE(window, nullptr) << key;
            for (const auto& op : client->objects())
                for (const TObjView& place : op->Views)
                    if (place.Name == view)
                        if (QWidget* c = window->control(op->ObjIdx))
                            drawn[(view + u' ' + op->ObjNam.toUpper()).toStdString()] = ControlKind(*c);
            if (changed) Shoot(*window, QStringLiteral("same-kinds-client-") + view);
        }
        EXPECT_EQ(drawn, editor);
        // Client and engine must be gone before the next round starts its own; the central keeps
        // running.
        stopHome();
    }
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
