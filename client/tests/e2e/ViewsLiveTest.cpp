// The view windows against the real engine: values and visibility pushed live,
// inputs sent back, the list view, the engine stopped and started again, and the
// instructions the engine pushes.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "client/dialogs/ColorLightF.h"
#include "client/dialogs/HeatingWindows.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "client/dialogs/ShowMesF.h"
#include "controls/BarGauge.h"
#include "controls/ClockInpE.h"
#include "controls/ImageWidget.h"
#include "controls/DimmerPanel.h"
#include "controls/InputDialog.h"
#include "controls/ObjectStatePanel.h"
#include "controls/SliderPanel.h"
#include "controls/TextFrame.h"
#include "testsupport/PaintCounter.h"
#include "testsupport/qt/DimmerPanelTestAccess.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace lumara {

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

class ViewsLiveTest : public ClientE2eTest {
protected:
    // The client home with two decimals on the temperature, a level variable for
    // the dimmer and two macros that hide and show the temperature; extend adds
    // what one test needs after every object the others rely on.
    void startHome(bool withUsers = false, const std::function<void(testproject::Home&)>& extend = {}) {
        testproject::ClientHome home(port, withUsers);
        home.home.project.objects[Home::kTemperatur].decimals = 2;
        level_ = home.home.Add("Dimmstufe", 'N', enginefile::ValueType::Int, "0");
        home.home.project.objects[Home::kDimmer].setValues = {Home::kDimmer, level_};
        hide_ = home.home.Add("Verbergen", 'M', enginefile::ValueType::Int, "0", "    hide o1\n");
        show_ = home.home.Add("Zeigen", 'M', enginefile::ValueType::Int, "0", "    show o1\n");
        if (extend) extend(home.home);
        engineFile = folder.path() / "haus.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
        engine = std::make_unique<EngineTest::EngineProcess>();
        ASSERT_TRUE(engine->start(folder.path(), engineFile, port)) << engine->output();
        ASSERT_TRUE(waitFor([&] { return call("comdravix", Params({200})) == Params({1}); }, 10000));
    }
    void connect() {
        startClient();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
        ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    }
    // After a restart of the execution: the first view is open again and shows
    // a value set now.
    void expectTheViewReopened() {
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << client->statusText().toStdString();
        ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }))
            << client->statusText().toStdString();
        ASSERT_NE(control<BarGauge>(client->viewWindow(0), "Temperatur"), nullptr);
        EXPECT_EQ(setValue(Home::kTemperatur, "18"), 1);
        // Looked up at each try: the window is the client's to close and open anew.
        const auto shown = [&]() -> QString {
            auto* temp =
                client->viewWindow(0) ? control<BarGauge>(client->viewWindow(0), "Temperatur") : nullptr;
            return temp ? temp->valueText().trimmed() : QString();
        };
        EXPECT_TRUE(waitFor([&] { return shown() == u"18,00"; }))
            << shown().toStdString() << " engine: " << value(Home::kTemperatur) << " status "
            << client->statusText().toStdString();
    }
    // Every status the client shows from now on.
    void recordStatuses() {
        QObject::connect(client.get(), &TLumaraMainF::statusChanged, client.get(),
                         [this](const QString& text) { statuses << text; });
    }
    QStringList statuses;
    TLumaraShowF* open(int index) {
        client->openView(index);
        TLumaraShowF* window = nullptr;
        waitFor([&] { return (window = client->viewWindow(index)) && window->isVisible(); });
        return window;
    }
    template <typename T>
    T* control(TLumaraShowF* window, const char* object) {
        QWidget* w = window ? window->findChild<QWidget*>(QStringLiteral("Obj_") + QString::fromLatin1(object)) : nullptr;
        return dynamic_cast<T*>(w);
    }
    // A variable of no object's value, appended after every object.
    static int AddVariable(testproject::Home& home, const std::string& name, int owner, enginefile::ValueType type,
                           const std::string& start) {
        enginefile::Variable v = testproject::Variable(name, owner, type, start, 1);
        v.objectValue = false;
        home.project.variables.push_back(v);
        return static_cast<int>(home.project.variables.size()) - 1;
    }
    // A variable's value text by its name ("" when the engine has none).
    std::string named(const std::string& name) {
        XmlRpcValue answer = call("getvarbyname", Params({1, name}));
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() < 1 ||
            answer[0].type() != XmlRpc::XmlRpcValueType::String)
            return "<" + answer.writeXml() + ">";
        const std::string text = answer[0].getString();
        return text.rfind(name + "=", 0) == 0 ? text.substr(name.size() + 1) : "<" + text + ">";
    }
    // A number the engine gives as text, '.' or ',' as its decimal mark.
    double number(const std::string& name) {
        std::string text = named(name);
        std::replace(text.begin(), text.end(), ',', '.');
        try {
            return std::stod(text);
        } catch (...) {
            return -1000;
        }
    }
    int hide_ = -1, show_ = -1, level_ = -1;
};

// How fast the value shows is LumaraPushBench's figure.
TEST_F(ViewsLiveTest, APushedValueAndVisibilityShowInTheView) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    // a number whose layout names no output kind is shown as a bar gauge with its value
    QPointer<BarGauge> temp = control<BarGauge>(wohnen, "Temperatur");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(setValue(Home::kTemperatur, "19"), 1);
    ASSERT_TRUE(waitFor([&] { return temp && temp->valueText().trimmed() == u"19,00"; }))
        << (temp ? temp->valueText().toStdString()
                 : "closed: " + client->statusText().toStdString() + " " +
                       dialogs.messages.join(u'|').toStdString());
    EXPECT_EQ(setValue(Home::kTemperatur, "21.5"), 1);
    ASSERT_TRUE(waitFor([&] { return temp->valueText().trimmed() == u"21,50"; }))
        << temp->valueText().toStdString();
    EXPECT_TRUE(Shoot(*wohnen, QStringLiteral("lumara-view-wohnen")));

    EXPECT_EQ(call("startmacroidx", Params({hide_})), Params({1}));
    EXPECT_TRUE(waitFor([&] { return temp->isHidden(); }));
    EXPECT_EQ(call("startmacroidx", Params({show_})), Params({1}));
    EXPECT_TRUE(waitFor([&] { return !temp->isHidden(); }));
}

TEST_F(ViewsLiveTest, AClickAndADimmerChangeTheEnginesValues) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    auto* licht = control<ObjectStatePanel>(wohnen, "Licht");
    ASSERT_NE(licht, nullptr);
    ASSERT_EQ(value(Home::kLicht), "0");
    // the layout chooses from the state list: "an"
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->findChild<QListWidget*>("UsrInpLBox")->count(), 2);
        input->findChild<QListWidget*>("UsrInpLBox")->setCurrentRow(1);
        Shoot(d, QStringLiteral("lumara-view-statelist"));
        input->findChild<QPushButton*>("OKBtn")->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return value(Home::kLicht) == "1"; })) << value(Home::kLicht);

    // a state list closed without a choice changes nothing
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        input->findChild<QListWidget*>("UsrInpLBox")->setCurrentRow(-1);
        input->findChild<QPushButton*>("OKBtn")->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(value(Home::kLicht), "1");

    auto* dimmer = control<DimmerPanel>(wohnen, "Dimmer");
    ASSERT_NE(dimmer, nullptr);
    // the dimmer reports the user's setting: on, level 80
    DimmerReport report;
    report.state = 1;
    report.value = 80;
    report.byUser = true;
    ASSERT_TRUE(DimmerPanelTestAccess::hasHandler(*dimmer));
    DimmerPanelTestAccess::report(*dimmer, report);
    EXPECT_TRUE(waitFor([&] { return value(Home::kDimmer) == "1"; })) << value(Home::kDimmer);
    EXPECT_TRUE(waitFor([&] { return value(level_) == "80"; })) << value(level_);
}

// A device state pushed for an object shows as its mark beside the object's
// control (a red frame for a fault, a small box else) and goes with the state. The
// tick repaints the mark's place alone: controls elsewhere in the view stay as
// they were, and what is on the screen (not a fresh drawing) shows each step.
TEST_F(ViewsLiveTest, APushedDeviceStateShowsAndClearsTheMarkBesideItsControl) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    auto* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    auto* licht = control<ObjectStatePanel>(wohnen, "Licht");
    auto* dimmer = control<QWidget>(wohnen, "Dimmer");
    auto* rollo = control<QWidget>(wohnen, "Rollo");
    ASSERT_TRUE(tick && licht && dimmer && rollo);
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); })) << "the tick never rests";
    ASSERT_EQ(licht->geometry(), QRect(10, 20, 100, 38));
    PaintCounter dimmerPaints(*dimmer), rolloPaints(*rollo);
    // in the window: the frame's left edge (x 9, y 19 to 61) and the box's blue foot
    const QPoint canvas = wohnen->canvas()->mapTo(wohnen, QPoint(0, 0));
    const auto screen = [&] { return wohnen->screen()->grabWindow(wohnen->winId()).toImage(); };
    const auto frameShown = [&] {
        const QImage image = screen();
        for (int y = 19; y <= 61; ++y)
            if (image.pixelColor(canvas + QPoint(9, y)) == QColor(Qt::red)) return true;
        return false;
    };
    const auto boxShown = [&] { return screen().pixelColor(canvas + QPoint(6, 30)) != QColor(Qt::white); };
    ASSERT_FALSE(frameShown());
    ASSERT_FALSE(boxShown());

    ASSERT_TRUE(pushFrom("127.0.0.1", Home::kLicht, "SDS=2"));
    EXPECT_TRUE(waitFor([&] { return frameShown() && !boxShown(); }));
    ASSERT_TRUE(pushFrom("127.0.0.1", Home::kLicht, "SDS=1"));
    EXPECT_TRUE(waitFor([&] { return !frameShown() && boxShown(); }));
    ASSERT_TRUE(pushFrom("127.0.0.1", Home::kLicht, "SDS=0"));
    EXPECT_TRUE(waitFor([&] { return !frameShown() && !boxShown(); }));
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); }));
    EXPECT_EQ(dimmerPaints.paints, 0);
    EXPECT_EQ(rolloPaints.paints, 0);
}

// With nothing to do the update tick rests; a pushed value wakes it and is
// painted, and so does a value the user enters.
TEST_F(ViewsLiveTest, TheUpdateTickRestsWhileIdleAndAPushOrAClickWakesIt) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    QPointer<BarGauge> temp = control<BarGauge>(wohnen, "Temperatur");
    auto* licht = control<ObjectStatePanel>(wohnen, "Licht");
    auto* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    ASSERT_TRUE(temp && licht && tick);
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); })) << "the tick never rests";

    EXPECT_EQ(setValue(Home::kTemperatur, "23"), 1);
    ASSERT_TRUE(waitFor([&] { return temp && temp->valueText().trimmed() == u"23,00"; }))
        << (temp ? temp->valueText().toStdString() : "closed");
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); }));

    ASSERT_EQ(value(Home::kLicht), "0");
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        input->findChild<QListWidget*>("UsrInpLBox")->setCurrentRow(1);
        input->findChild<QPushButton*>("OKBtn")->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return value(Home::kLicht) == "1"; })) << value(Home::kLicht);
}

// A push is taken when its notice arrives and a value the user sets is sent at
// once: neither waits for the update tick, which only paints. The dimmer, whose
// list position is not its engine index, is sent once: the tick rests again.
TEST_F(ViewsLiveTest, APushIsTakenAndAnInputSentWithoutWaitingForTheTick) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    QPointer<BarGauge> temp = control<BarGauge>(wohnen, "Temperatur");
    auto* dimmer = control<DimmerPanel>(wohnen, "Dimmer");
    auto* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    ASSERT_TRUE(temp && dimmer && tick);
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); })) << "the tick never rests";
    const int at = FindObjByIdx(client->objects(), Home::kDimmer);
    const int tempAt = FindObjByIdx(client->objects(), Home::kTemperatur);
    ASSERT_TRUE(at >= 0 && tempAt >= 0);
    const TPSObj& dimmed = *client->objects()[static_cast<std::size_t>(at)];
    const TPSObj& measured = *client->objects()[static_cast<std::size_t>(tempAt)];
    ASSERT_NE(dimmed.ObjIdx, dimmed.ObjIdxMain);
    const QString shown = temp->valueText();
    tick->setInterval(3600000); // woken, it would come only in an hour

    EXPECT_EQ(setValue(Home::kTemperatur, "24"), 1);
    EXPECT_TRUE(waitFor([&] { return measured.ValDataList.at(0).Value.asDouble == 24.0; }));
    EXPECT_EQ(temp->valueText(), shown); // painted by the tick only

    DimmerReport report;
    report.state = 1;
    report.value = 60;
    report.byUser = true;
    DimmerPanelTestAccess::report(*dimmer, report);
    EXPECT_TRUE(waitFor([&] { return value(Home::kDimmer) == "1" && value(level_) == "60"; }))
        << value(Home::kDimmer) << " " << value(level_);
    EXPECT_TRUE(waitFor([&] { return !dimmed.NewValue; }));

    tick->setInterval(Timings().updateIntervalMs);
    tick->start();
    EXPECT_TRUE(waitFor([&] { return temp && temp->valueText().trimmed() == u"24,00"; }));
    EXPECT_TRUE(waitFor([&] { return !tick->isActive(); })) << "the tick never rests";
}

TEST_F(ViewsLiveTest, TheEngineEndingWhileAStateListIsOpenStoresNothing) {
    startHome();
    connect();
    QPointer<TLumaraShowF> wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    auto* licht = control<ObjectStatePanel>(wohnen, "Licht");
    ASSERT_NE(licht, nullptr);
    dialogs.expect([this](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        // the engine stops while the list is open: the views close under it
        stopExecution();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
        EXPECT_EQ(client->viewWindow(0), nullptr);
        dialogs.expectMessage(); // the choice is said as not sent
        input->findChild<QListWidget*>("UsrInpLBox")->setCurrentRow(1);
        input->findChild<QPushButton*>("OKBtn")->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    // the test runs no event loop of its own: deferred deletions are sent by hand
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return wohnen.isNull();
    }));
    EXPECT_TRUE(client->objects().empty());
    startExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000));
    EXPECT_EQ(value(Home::kLicht), "0");
}

TEST_F(ViewsLiveTest, AViewWithoutInputRightsTakesNoInput) {
    startHome(true);
    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr);
        form->nameEdit()->setText(QStringLiteral("anna"));
        form->passwordEdit()->setText(QString::fromLatin1(Home::kAnnaPassword));
        d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    });
    connect();
    ASSERT_EQ(client->views().size(), 2u);
    TLumaraShowF* keller = open(1);
    ASSERT_NE(keller, nullptr);
    EXPECT_FALSE(keller->inputOK());
    auto* licht = control<ObjectStatePanel>(keller, "Licht");
    ASSERT_NE(licht, nullptr);
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5)); // no dialog comes
    QApplication::processEvents();
    EXPECT_EQ(value(Home::kLicht), "0");
    EXPECT_TRUE(Shoot(*keller, QStringLiteral("lumara-view-keller")));
}

// A person signs on at her own pace: the password dialog stays open for 15 s
// while the clock object ticks every second and another program switches the
// lamp. The engine pushes nothing to the slot before the proof (so nothing is
// refused and the challenge waits), her password then gets in at the first
// try, and from then on the view shows the pushed values.
TEST_F(ViewsLiveTest, AUserSignsOnAtAPersonsPaceWhileValuesChange) {
    int clockObject = -1;
    startHome(true, [&](testproject::Home& h) {
        clockObject = static_cast<int>(h.project.objects.size());
        h.Add("Uhr", 'N', enginefile::ValueType::Time, {}, "    set " + testproject::Home::V(clockObject) + " = now\n");
        enginefile::Object& o = h.project.objects[clockObject];
        o.timerBits = 0x10; // every second
        o.visible = true;
        o.places = {"Wohnen;A;300;20;100;38"};
        o.visuals = {"A;P"};
    });
    int refusedBefore = -1;
    dialogs.expect([&](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr);
        refusedBefore = refusedPushes();
        QElapsedTimer typing;
        typing.start();
        for (int n = 0; typing.elapsed() < 15000;) {
            if (typing.elapsed() >= n * 1000) {
                EXPECT_EQ(setValue(Home::kLicht, n++ % 2 ? "an" : "aus"), 1);
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        form->nameEdit()->setText(QStringLiteral("anna"));
        form->passwordEdit()->setText(QString::fromLatin1(Home::kAnnaPassword));
        Shoot(d, QStringLiteral("lumara-signon-after-15s"));
        d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    });
    connect();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(client->currentUser(), QStringLiteral("anna"));
    EXPECT_EQ(refusedPushes(), refusedBefore) << "the engine pushed to the slot before the proof";
    EXPECT_EQ(sysLog().find("Wrong user proof"), std::string::npos) << sysLog();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    QPointer<BarGauge> temp = control<BarGauge>(wohnen, "Temperatur");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(setValue(Home::kTemperatur, "19"), 1);
    ASSERT_TRUE(waitFor([&] { return temp && temp->valueText().trimmed() == u"19,00"; }));
    EXPECT_TRUE(Shoot(*wohnen, QStringLiteral("lumara-view-after-slow-signon")));
}

TEST_F(ViewsLiveTest, TheEngineStoppedAndStartedAgainReopensTheView) {
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    stopExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_EQ(client->viewWindow(0), nullptr);
    startExecution();
    expectTheViewReopened();
}

// A crashed engine, with the client's alive check as a new installation has it
// (its settings hold no ALIVECHECK) and at its own pace: the loss shows, the view
// closes, and the engine started again on the same port is signed on to and the
// view opened again without the user.
TEST_F(ViewsLiveTest, AKilledEngineShowsAsLostAndANewOneReopensTheView) {
    const ClientTimings pace;
    Timings().aliveTimerMs = pace.aliveTimerMs;
    Timings().aliveCheckAfterMs = pace.aliveCheckAfterMs;
    Timings().lostPauseMs = pace.lostPauseMs;
    Timings().waitingIntervalMs = pace.waitingIntervalMs;
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    recordStatuses();
    QElapsedTimer clock;
    clock.start();
    killEngine();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"), 60000)) << client->statusText().toStdString();
    const qint64 lostAfter = clock.elapsed();
    EXPECT_TRUE(client->waitingForNewEngine());
    EXPECT_EQ(client->viewWindow(0), nullptr);
    EXPECT_TRUE(client->listedTexts().isEmpty());
    startHome();
    clock.restart();
    expectTheViewReopened();
    std::printf("loss shown %lld ms after the kill; view open again %lld ms after the new engine answered\n",
                static_cast<long long>(lostAfter), static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(statuses.count(QStringLiteral("Keine Verbindung")), 1) << statuses.join(u'|').toStdString();
}

// A stored ALIVECHECK=0 keeps the check off: a killed engine goes unnoticed
// however many alive ticks pass.
TEST_F(ViewsLiveTest, AStoredAliveCheckOffChecksNothing) {
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 0);
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    auto* alive = client->findChild<QTimer*>(QStringLiteral("TestAliveTimer"));
    ASSERT_NE(alive, nullptr);
    int ticks = 0;
    QObject::connect(alive, &QTimer::timeout, client.get(), [&ticks] { ++ticks; });
    killEngine();
    // the fixture's check would run every other tick
    ASSERT_TRUE(waitFor([&] { return ticks >= 10; }));
    EXPECT_EQ(client->statusText(), QStringLiteral("Verbunden"));
    EXPECT_FALSE(client->waitingForNewEngine());
    EXPECT_NE(client->viewWindow(0), nullptr);
}

// The order a busy machine brings: the end of execution arrives while the tick
// is held and the alive check notices the stop too. Read again after the next
// sign-on, it would end the new execution's connection as well.
TEST_F(ViewsLiveTest, AnEndOfExecutionLeftFromBeforeTheSignOnIsDropped) {
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    recordStatuses();
    // The update tick is held (and not resting, so nothing starts it): the end is
    // taken when its notice arrives all the same, and only once.
    QTimer* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    ASSERT_NE(tick, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(client.get(), "wakeUpdateTick"));
    tick->stop();
    ASSERT_TRUE(pushFrom("127.0.0.1", -2, "IE")); // the end, as the engine pushes it
    stopExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    startExecution();
    expectTheViewReopened();
    EXPECT_EQ(statuses.count(QStringLiteral("Keine Verbindung")), 1) << statuses.join(u'|').toStdString();
}

// A second loss before the views were open again (the execution stopped once
// more while the client loads the objects) keeps them to be reopened.
TEST_F(ViewsLiveTest, ALossBeforeTheViewsWereReopenedKeepsThem) {
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    stopExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    Timings().waitingObjectsFirstPauseMs = 600000; // the client stays before the reopen
    startExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Anfrage aktiv - bitte warten"), 30000))
        << client->statusText().toStdString();
    stopExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    Timings().waitingObjectsFirstPauseMs = 100;
    startExecution();
    expectTheViewReopened();
}

TEST_F(ViewsLiveTest, AStartInstructionRunsTheProgramWithoutAShell) {
    startHome();
    connect();
    const QString work = QString::fromStdString((folder.path() / "work").string());
    QDir().mkpath(work);
    const QString helper = QString::fromStdString((folder.path() / "helper.sh").string());
    QFile script(helper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string push = "ISW=" + helper.toStdString() + ",a $(touch pwned) b," + work.toStdString();
    // texts to speak go to the speech output
    struct Recorder : SpeechOutput {
        QStringList* said;
        explicit Recorder(QStringList* s) : said(s) {}
        void speak(QWidget*, const QString& text) override { *said << text; }
    };
    QStringList said;
    SetSpeechOutput(std::make_unique<Recorder>(&said));
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, "ISA=Guten Morgen"));
    EXPECT_TRUE(waitFor([&] { return said == QStringList{QStringLiteral("Guten Morgen")}; }));
    SetSpeechOutput(nullptr);
    // from another address nothing starts
    EXPECT_TRUE(pushFrom("127.0.0.3", -1, push));
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/args.txt")));
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, push));
    ASSERT_TRUE(waitFor([&] {
        QFile f(work + QStringLiteral("/args.txt"));
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == 4;
    }));
    QFile args(work + QStringLiteral("/args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("a\n$(touch\npwned)\nb\n"));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

TEST_F(ViewsLiveTest, TheListViewAndTheAllObjectsWindow) {
    startHome();
    setting(QStringLiteral("STARTVAL"), QStringLiteral("ALLOBJVIEW"), 1);
    connect();
    ASSERT_EQ(client->views().size(), 4u);
    TLumaraShowF* liste = open(2);
    ASSERT_NE(liste, nullptr);
    QTableWidget* grid = liste->grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), u"aus");
    EXPECT_EQ(grid->item(1, 1)->text(), u"21,50");
    EXPECT_EQ(setValue(Home::kLicht, "an"), 1);
    EXPECT_TRUE(waitFor([&] { return grid->item(0, 1)->text() == u"an"; })) << grid->item(0, 1)->text().toStdString();
    EXPECT_TRUE(Shoot(*liste, QStringLiteral("lumara-view-liste")));

    TLumaraShowF* all = open(3);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isAutoView());
    EXPECT_NE(control<QWidget>(all, "Temperatur"), nullptr);
    EXPECT_NE(control<QWidget>(all, "Rollo"), nullptr);
    EXPECT_EQ(control<QWidget>(all, "Szene"), nullptr); // macros are left out
    EXPECT_TRUE(Shoot(*all, QStringLiteral("lumara-view-alle")));
    TLumaraShowF* keller = open(1);
    ASSERT_NE(keller, nullptr);
    EXPECT_TRUE(Shoot(*keller, QStringLiteral("lumara-view-keller-all")));
}

TEST_F(ViewsLiveTest, TheRadiatorWindowSetsTheEnginesSetPointAndMode) {
    startHome(false, [&](testproject::Home& home) {
        // the radiator's record: the set point is its field 2, the mode field 4
        const int setPoint = AddVariable(home, "Heizung.Soll", Home::kHeizung, enginefile::ValueType::Double, "0.0");
        const int mode = AddVariable(home, "Heizung.Modus", Home::kHeizung, enginefile::ValueType::Int, "0");
        enginefile::Device radiator;
        radiator.address = "FHT:4711";
        radiator.datapoint = "SETPOINT";
        radiator.interfaceKind = 2000;
        radiator.extra = ";" + std::to_string(setPoint) + ";;" + std::to_string(mode);
        enginefile::Object& heizung = home.project.objects[Home::kHeizung];
        heizung.devices.push_back(radiator);
        heizung.decimals = 1; // the set point travels with its decimal
        heizung.places = {"Wohnen;A;10;120;100;38"};
        heizung.visuals = {"A;P;0;NF=3"};
    });
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    QWidget* heizung = control<QWidget>(wohnen, "Heizung");
    ASSERT_NE(heizung, nullptr);
    const int year = QDate::currentDate().year();
    dialogs.expect([year](QDialog& d) {
        auto* form = qobject_cast<TFHTContrWinF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        form->setTemperatureChoice()->setCurrentText(QStringLiteral("22,5"));
        ChooseShown(form->setTemperatureChoice());
        form->modeChoice()->setCurrentIndex(2); // "Dauer_lang"
        ChooseShown(form->modeChoice());
        ASSERT_TRUE(form->holidayPanelShown());
        form->holidayDate()->setDate(QDate(year, 12, 24));
        ClickChild(*form, "OKKoffBtn");
        EXPECT_EQ(form->values().Koffer, 6156);
        Shoot(*form, QStringLiteral("lumara-view-radiator"));
        ClickChild(*form, "OKBtn");
    });
    QTest::mouseClick(heizung, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return number("Heizung.Soll") == 22.5; })) << named("Heizung.Soll");
    EXPECT_TRUE(waitFor([&] { return named("Heizung.Modus") == "2"; })) << named("Heizung.Modus");
    EXPECT_TRUE(waitFor([&] { return value(Home::kHeizung) == "22.5" || value(Home::kHeizung) == "22,5"; }))
        << value(Home::kHeizung);
}

TEST_F(ViewsLiveTest, TheColourDialogOfADimmerSendsStateBrightnessAndColourTemperature) {
    int lamp = -1;
    startHome(false, [&](testproject::Home& home) {
        lamp = home.Add("Farblicht", 'N', enginefile::ValueType::Int, "0");
        const int bright = AddVariable(home, "Farblicht.Hell", lamp, enginefile::ValueType::Int, "0");
        const int warmth = AddVariable(home, "Farblicht.Temp", lamp, enginefile::ValueType::Int, "0");
        enginefile::Object& o = home.project.objects[static_cast<std::size_t>(lamp)];
        o.deviceCode = 1260;
        o.setValues = {lamp, bright, warmth};
        o.places = {"Wohnen;A;320;20;100;38"};
        o.visuals = {"A;D"};
        o.visible = true;
    });
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    auto* dimmer = control<DimmerPanel>(wohnen, "Farblicht");
    ASSERT_NE(dimmer, nullptr);
    int sentTemp = -1;
    dialogs.expect([&](QDialog& d) {
        auto* form = qobject_cast<TfmColorLight*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        EXPECT_FALSE(form->rowShown(QStringLiteral("Farbe")));
        EXPECT_EQ(form->brightSlider()->maximum(), 100);
        form->stateBox()->setChecked(true);
        form->brightSlider()->setValue(60);
        QSlider* temp = form->colorTempSlider();
        temp->setValue(temp->minimum() + (temp->maximum() - temp->minimum()) / 2);
        sentTemp = temp->value();
        Shoot(*form, QStringLiteral("lumara-view-colorlight"));
        form->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    QTest::mouseClick(dimmer, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(dialogs.allUsed()) << "the colour dialog did not open";
    EXPECT_TRUE(waitFor([&] { return value(lamp) == "1"; })) << value(lamp);
    EXPECT_TRUE(waitFor([&] { return named("Farblicht.Hell") == "60"; })) << named("Farblicht.Hell");
    EXPECT_TRUE(waitFor([&] { return named("Farblicht.Temp") == std::to_string(sentTemp); }))
        << named("Farblicht.Temp");
}

TEST_F(ViewsLiveTest, AMissingStatePictureIsNamedInTheMessageWindow) {
    startHome(false, [](testproject::Home& home) {
        enginefile::Object& licht = home.project.objects[Home::kLicht];
        licht.visuals = {"A;I;0;UF=3;SI=1B:Pfehlt_aus.png~2B:Pfehlt_an.png~"};
    });
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    ASSERT_TRUE(waitFor([&] { return client->messageWindow()->isVisible(); }));
    EXPECT_EQ(client->messageWindow()->messageText(), QStringLiteral("Datei fehlt_aus.png nicht gefunden"));
    Shoot(*client->messageWindow(), QStringLiteral("lumara-view-picture-missing"));
}

// The state pictures the configuration program offers are its drawn pictures
// ("R" + name), which need no file in the picture folder.
TEST_F(ViewsLiveTest, TheProgramsOwnStatePicturesShowWithoutAFile) {
    startHome(false, [](testproject::Home& home) {
        enginefile::Object& licht = home.project.objects[Home::kLicht];
        licht.visuals = {"A;I;0;UF=3;SI=1B:RUP_BulbLa~2B:RUP_BulbLe~"};
    });
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    auto* image = control<ImageWidget>(wohnen, "Licht");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(waitFor([&] { return !image->picture().isNull(); }));
    EXPECT_FALSE(image->property("missingPicture").isValid()) << image->property("missingPicture").toString().toStdString();
    EXPECT_NE(image->picture().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_FALSE(client->messageWindow()->isVisible());
    Shoot(*wohnen, QStringLiteral("lumara-view-own-picture"));
}

TEST_F(ViewsLiveTest, TheObjectMenuOffersTheLampsTimeTableAndNothingOnGaugesOrSliders) {
    startHome(false, [this](testproject::Home& home) {
        home.project.objects[Home::kLicht].kind = 'U'; // a switch object: it keeps a time table
        enginefile::Object& heizung = home.project.objects[Home::kHeizung];
        heizung.places = {"Wohnen;A;10;120;100;38"};
        heizung.visuals = {"A;P;0;NF=1"}; // a gauge of an object that keeps a time table
        enginefile::Object& stufe = home.project.objects[static_cast<std::size_t>(level_)];
        stufe.places = {"Wohnen;A;120;120;100;38"};
        stufe.visuals = {"A;P;0;NF=2"};
        stufe.max = 100;
        stufe.visible = true;
    });
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    QMenu* menu = wohnen->objectMenu();
    ASSERT_NE(menu, nullptr);
    auto rightClick = [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton, {}, QPoint(3, 3)); };
    for (const char* name : {"Temperatur", "Heizung", "Dimmstufe"}) {
        QWidget* w = control<QWidget>(wohnen, name);
        ASSERT_NE(w, nullptr) << name;
        rightClick(w);
        EXPECT_FALSE(menu->isVisible()) << name;
        EXPECT_EQ(menu->property("Tag").toInt(), -1) << name;
    }
    EXPECT_NE(control<BarGauge>(wohnen, "Heizung"), nullptr);
    EXPECT_NE(control<SliderPanel>(wohnen, "Dimmstufe"), nullptr);

    auto* licht = control<ObjectStatePanel>(wohnen, "Licht");
    ASSERT_NE(licht, nullptr);
    QWidget* inner = licht->image() ? static_cast<QWidget*>(licht->image()) : licht->field();
    ASSERT_NE(inner, nullptr);
    rightClick(inner); // the panel's inner state field
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    rightClick(licht);
    ASSERT_TRUE(menu->isVisible());
    QAction* table = menu->findChild<QAction*>(QStringLiteral("TimeTableMp"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(), QStringLiteral("Zeittabelle"));
    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TObjTimeTableF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        dialogs.expectMessage();
        ClickChild(*form, "DelAllBtn");
        form->selectCell(0, 0);
        form->valueChoice()->setCurrentText(QStringLiteral("an"));
        form->selectCell(0, 1);
        form->dayChoice()->setCurrentText(QStringLiteral("Täglich"));
        form->selectCell(0, 2);
        form->clockEdit()->setText(QStringLiteral("07:00:00"));
        form->selectCell(0, 0);
        ClickChild(*form, "OKBt");
    });
    menu->hide();
    table->trigger(); // the table is fetched and sent on the window's worker
    std::string file;
    EXPECT_TRUE(waitFor([&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.path().filename() == "ObjTT.TCF") file = EngineTest::ReadFile(entry.path());
        return file.find("O&Licht&1\n1;127;25200;0\n") != std::string::npos;
    })) << file;
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
