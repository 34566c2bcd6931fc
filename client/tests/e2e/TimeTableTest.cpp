// The view windows' time-table dialogs against the real engine: fetched with
// 1110/1120/1130, edited in the dialogs and written back with 1111/1121/1131.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "client/dialogs/TimeTableExchange.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>

#include <filesystem>

namespace lumara {

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

// Drives the object, presence simulation and macro time-table dialogs as a user would, then checks
// the result in the engine's data files and in its replies. Each test registers a handler for the
// coming dialog, starts the exchange and waits for the callback that tells whether a table was
// sent. The handler must be registered first, since it edits and closes the dialog while the
// exchange runs. The client-side objects are built here by hand, so their indices and names have
// to match those of the project the engine runs.
std::unique_ptr<TPSObj> Object(int index, const QString& name, QChar kind, int valCode, int devCode = 0,
                               const QString& catalogue = {}) {
    auto obj = std::make_unique<TPSObj>();
    obj->ObjIdxMain = obj->ObjIdx = index;
    obj->ObjNam = name;
    obj->ObjKind = kind;
    obj->ValCode = static_cast<std::uint16_t>(valCode);
    obj->DevCode = static_cast<std::uint16_t>(devCode);
    obj->TypInfo = catalogue;
    return obj;
}

// Holds what a view window would supply to the dialogs: the object list, the throttle and a
// command lane. One throttle serves all openings within a test, so a second opening of the same
// object is held back by the first.
class TimeTableE2eTest : public ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        startEngine(false);
        startClient();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
        // In the state list the first text stands for value 0 and the second for 1, so "an" is
        // written to the file as 1.
        objects.push_back(Object(Home::kLicht, QStringLiteral("Licht"), u'U', 0, 0, QStringLiteral("L;1Z:aus;2Z:an;")));
        objects.push_back(Object(Home::kHeizung, QStringLiteral("Heizung"), u'N', 10020, 10020));
        objects.push_back(Object(Home::kSzene, QStringLiteral("Szene"), u'M', 0));
        throttle.waitMs = 300;
    }
    // The dialogs' engine calls on a lane of the test's, as a view window has one.
    EngineCommand command() {
        // The lane is made on first use and then shared by later exchanges of the test. The
        // returned function captures the fixture and must not outlive it.
        if (!lane) {
            lane = std::make_unique<QObject>();
            laneCommand = client->session()->sideLane(lane.get(), {}, std::chrono::seconds(10)).command;
        }
        return [this](int code, const QString& text, int size, EngineReply reply) {
            return laneCommand(code, text, size, std::move(reply));
        };
    }
    // Runs one exchange to its end: whether a table was sent.
    bool exchange(const std::function<void(TimeTableDone)>& start) {
        std::optional<bool> sent;
        start([&sent](bool result) { sent = result; });
        // A timeout is reported here and also yields false, so a test that expects nothing to be
        // sent still fails when the callback never comes.
        EXPECT_TRUE(waitFor([&] { return sent.has_value(); }, 20000));
        return sent.value_or(false);
    }
    // Looks up by engine index, because the position in the list differs from it. The index must
    // belong to an object added in SetUp.
    TPSObj& object(int index) { return *objects[static_cast<std::size_t>(FindObjByIdx(objects, index))]; }
    // The engine's file in its data folder, empty when missing.
    std::string dataFile(const std::string& name) {
        // Searches the subfolders too and takes the first file of that name.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.path().filename() == name) return EngineTest::ReadFile(entry.path());
        return {};
    }
    // The engine reloads a written ObjTT.TCF in its next scheduler step.
    bool tableIs(int index, const std::string& text) {
        return waitFor([&] { return commandText(1110, std::to_string(index)) == text; }, 20000);
    }
    // The user edits an object time table; shot: the picture's name.
    void openTimeTable(int index, std::function<void(TObjTimeTableF&)> edit, bool sent = true) {
        // The edit function has to close the form itself, by OK or reject. The caller passes sent
        // as false when the table is left unchanged or the dialog is cancelled.
        dialogs.expect([edit](QDialog& d) {
            auto* form = qobject_cast<TObjTimeTableF*>(&d);
            ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
            edit(*form);
        });
        EXPECT_EQ(exchange([&](TimeTableDone done) {
                      OpenTimeTableFor(client.get(), command(), object(index), index, throttle, done);
                  }),
                  sent);
    }

    void TearDown() override {
        // The lane's owner goes first, while the client and its session from the base fixture are
        // still there.
        lane.reset();
        ClientE2eTest::TearDown();
    }

    PSObjList objects;
    TimeTableThrottle throttle;
    std::unique_ptr<QObject> lane; // the side lane's owner
    SessionCommand laneCommand;
};

TEST_F(TimeTableE2eTest, LampTableWrittenAndReopened) {
    openTimeTable(Home::kLicht, [this](TObjTimeTableF& form) {
        EXPECT_EQ(form.rowCount(), 3); // two entries and one row for a new one
        EXPECT_EQ(form.cellText(0, 0), QStringLiteral("an"));
        EXPECT_EQ(form.cellText(1, 2), QStringLiteral("Sonnenuntergang"));
        EXPECT_EQ(form.columnCount(), 3);
        Shoot(form, QStringLiteral("lumara-objtimetable"));
        // Deleting all rows brings up a message, so its answer must be registered before the
        // click.
        dialogs.expectMessage(QStringLiteral("lumara-objtimetable-delall"));
        ClickChild(form, "DelAllBtn");
        EXPECT_EQ(form.rowCount(), 1);
        form.selectCell(0, 0);
        form.valueChoice()->setCurrentText(QStringLiteral("an"));
        // Moving to another cell is what puts the chosen value into the row; the cell text is
        // checked only after that.
        form.selectCell(0, 1);
        EXPECT_EQ(form.cellText(0, 0), QStringLiteral("an"));
        EXPECT_EQ(form.rowCount(), 2); // the last row was selected: one more
        form.dayChoice()->setCurrentText(QStringLiteral("Täglich"));
        form.selectCell(0, 2);
        form.clockEdit()->setText(QStringLiteral("07:00:00"));
        Shoot(form, QStringLiteral("lumara-objtimetable-editing"));
        // The time is still being edited here, so OK has to take over the open editor's text as
        // well.
        ClickChild(form, "OKBt");
    });
    const std::string file = dataFile("ObjTT.TCF");
    // The entry reads value, days, time, 0: 1 is "an", 127 has all seven day bits set, and
    // 07:00:00 is 7 * 3600 = 25200 seconds.
    EXPECT_NE(file.find("O&Licht&1\n1;127;25200;0\n"), std::string::npos) << file;
    // The next opening fetches the engine's table, not the file, so the test must wait until the
    // engine has reloaded it.
    ASSERT_TRUE(tableIs(Home::kLicht, "1;0;127&25200&0&an;")) << commandText(1110, "0");

    // "SA" typed as the time goes in as sunrise and reopens as "Sonnenaufgang"
    const QDateTime written = throttle.LastTimeRequest;
    openTimeTable(Home::kLicht, [&](TObjTimeTableF& form) {
        // the same object waits until the throttle's time has passed
        EXPECT_GE(written.msecsTo(QDateTime::currentDateTime()), throttle.waitMs);
        form.selectCell(0, 2);
        EXPECT_EQ(form.clockEdit()->text().left(5), QStringLiteral("07:00"));
        form.clockEdit()->setText(QStringLiteral("SA"));
        form.selectCell(0, 1);
        EXPECT_EQ(form.cellText(0, 2), QStringLiteral("Sonnenaufgang"));
        ClickChild(form, "OKBt");
    });
    // Sunrise is stored as 90001 and sunset as 90002. Both lie above the 86400 seconds of a day,
    // so neither can be mistaken for a clock time.
    EXPECT_NE(dataFile("ObjTT.TCF").find("O&Licht&1\n1;127;90001;0\n"), std::string::npos) << dataFile("ObjTT.TCF");
    ASSERT_TRUE(tableIs(Home::kLicht, "1;0;127&90001&0&an;")) << commandText(1110, "0");
    openTimeTable(
        Home::kLicht,
        [](TObjTimeTableF& form) {
            EXPECT_EQ(form.cellText(0, 2), QStringLiteral("Sonnenaufgang"));
            form.selectCell(0, 2);
            EXPECT_EQ(form.clockEdit()->text().left(2), QStringLiteral("SA"));
            form.reject();
        },
        false);
}

TEST_F(TimeTableE2eTest, ThermostatTemperatureAndEmptiedTable) {
    // OK on the table as it came sends nothing
    openTimeTable(
        Home::kHeizung,
        [](TObjTimeTableF& form) {
            // The same temperature has three spellings: "21.50" in the engine's reply, "21,5" in
            // the dialog and "21.5" in the file after a write.
            EXPECT_EQ(form.cellText(0, 0), QStringLiteral("21,5"));
            EXPECT_EQ(form.cellText(0, 1), QStringLiteral("Täglich"));
            EXPECT_EQ(form.cellText(0, 2), QStringLiteral("06:00:00"));
            form.selectCell(0, 0);
            EXPECT_EQ(form.valueChoice()->count(), 49);
            EXPECT_EQ(form.valueChoice()->currentText(), QStringLiteral("21,5"));
            Shoot(form, QStringLiteral("lumara-objtimetable-thermostat"));
            ClickChild(form, "OKBt");
        },
        false);
    // Looks for the spelling a write from the dialog would leave; its absence shows that OK sent
    // nothing.
    EXPECT_EQ(dataFile("ObjTT.TCF").find("O&Heizung&1\n21.5;"), std::string::npos) << dataFile("ObjTT.TCF");
    EXPECT_EQ(commandText(1110, "5"), "1;5;127&21600&0&21.50;");
    // the temperature goes back with '.' when the row is written
    openTimeTable(Home::kHeizung, [](TObjTimeTableF& form) {
        form.selectCell(0, 2);
        form.clockEdit()->setText(QStringLiteral("06:30:00"));
        form.selectCell(0, 1);
        ClickChild(form, "OKBt");
    });
    // 06:30:00 is 6 * 3600 + 1800 = 23400 seconds.
    EXPECT_NE(dataFile("ObjTT.TCF").find("O&Heizung&1\n21.5;127;23400;0\n"), std::string::npos)
        << dataFile("ObjTT.TCF");
    ASSERT_TRUE(tableIs(Home::kHeizung, "1;5;127&23400&0&21.50;")) << commandText(1110, "5");

    openTimeTable(Home::kHeizung, [this](TObjTimeTableF& form) {
        dialogs.expectMessage();
        ClickChild(form, "DelAllBtn");
        ClickChild(form, "OKBt");
    });
    // An emptied table is still sent, and it removes the object's whole entry from the file. The
    // engine then answers with a count of 0 before the object's index.
    EXPECT_EQ(dataFile("ObjTT.TCF").find("O&Heizung"), std::string::npos) << dataFile("ObjTT.TCF");
    EXPECT_TRUE(tableIs(Home::kHeizung, "0;5;")) << commandText(1110, "5");
}

TEST_F(TimeTableE2eTest, ObjectTheEngineLacksOpensNothing) {
    auto stranger = Object(999, QStringLiteral("Fremd"), u'U', 0);
    const std::string before = dataFile("ObjTT.TCF");
    // An unknown object is answered with a single blank, unlike an empty table, which still has
    // its count and index.
    EXPECT_EQ(commandText(1110, "999"), " ");
    // no dialog, nothing sent
    EXPECT_FALSE(exchange([&](TimeTableDone done) { OpenTimeTableFor(client.get(), command(), *stranger, 0, throttle, done); }));
    EXPECT_EQ(dataFile("ObjTT.TCF"), before);
}

TEST_F(TimeTableE2eTest, PresenceSimulationRowsEditedAndWritten) {
    // another program writes the presence simulation first
    EXPECT_EQ(commandText(1121, "2;127&25200&-1&Licht&1&0&-1;62&90002&82800&Licht&0&600&1200;"), "");
    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TAnwSimTabF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        ASSERT_EQ(form->rowCount(), 2);
        EXPECT_EQ(form->cellText(0, 3), QStringLiteral("Licht"));
        EXPECT_EQ(form->cellText(0, 4), QStringLiteral("an"));
        EXPECT_EQ(form->cellText(1, 1), QStringLiteral("Sonnenuntergang"));
        EXPECT_EQ(form->cellText(1, 2), QStringLiteral("23:00:00"));
        Shoot(*form, QStringLiteral("lumara-anwsimtab"));
        form->selectCell(0, 0);
        form->dayChoice()->setCurrentText(QStringLiteral("Samstag/Sonntag"));
        form->selectCell(0, 4);
        form->valueChoice()->setCurrentText(QStringLiteral("aus"));
        // Going to the second row stores the "aus" just chosen in the first.
        form->selectCell(1, 5);
        form->clockEdit(5)->setText(QStringLiteral("00:15:00"));
        ClickChild(*form, "OKBt");
    });
    EXPECT_TRUE(exchange([&](TimeTableDone done) { OpenPresenceTimes(client.get(), command(), objects, done); }));
    // Samstag/Sonntag becomes 64 + 1 = 65, "aus" becomes 0, and 00:15:00 becomes 900 in place of
    // 600. The -1 fields and the untouched columns come back as they were sent.
    EXPECT_EQ(dataFile("PSiTT.TCF"), "2\n65;25200;-1;Licht;0;0;-1\n62;90002;82800;Licht;0;900;1200\n");
}

TEST_F(TimeTableE2eTest, MacroTimesEditedAndWritten) {
    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TMakroTimesTabF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        ASSERT_EQ(form->rowCount(), 1);
        EXPECT_EQ(form->cellText(0, 0), QStringLiteral("Szene"));
        EXPECT_EQ(form->cellText(0, 2), QStringLiteral("01:00:00"));
        form->selectCell(0, 2);
        form->putSunTime(false); // "Sonnen&untergang"
        // The sunset shows as its word once the time cell is left.
        form->selectCell(0, 1);
        EXPECT_EQ(form->cellText(0, 2), QStringLiteral("Sonnenuntergang"));
        Shoot(*form, QStringLiteral("lumara-makrotimestab"));
        ClickChild(*form, "OKBt");
    });
    EXPECT_TRUE(exchange([&](TimeTableDone done) { OpenMacroTimes(client.get(), command(), objects, done); }));
    // The file names the macro, while the engine's reply below gives its index, so both forms are
    // checked.
    EXPECT_EQ(dataFile("MacTT.TCF"), "1\n127;90002;Szene\n");
    EXPECT_EQ(commandText(1130, ""), "1;" + std::to_string(Home::kSzene) + "&127&90002;");
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
