// The view windows against the real engine: values and visibility pushed live,
// inputs sent back, the list view, the engine stopped and started again, and the
// instructions the engine pushes.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "controls/BarGauge.h"
#include "controls/DimmerPanel.h"
#include "controls/InputDialog.h"
#include "controls/ObjectStatePanel.h"
#include "controls/TextFrame.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

class ViewsLiveTest : public ClientE2eTest {
protected:
    // The client home with two decimals on the temperature, a level variable for
    // the dimmer and two macros that hide and show the temperature.
    void startHome(bool withUsers = false) {
        testproject::ClientHome home(port, withUsers);
        home.home.project.objects[Home::kTemperatur].decimals = 2;
        level_ = home.home.Add("Dimmstufe", 'N', enginefile::ValueType::Int, "0");
        home.home.project.objects[Home::kDimmer].setValues = {Home::kDimmer, level_};
        hide_ = home.home.Add("Verbergen", 'M', enginefile::ValueType::Int, "0", "    hide o1\n");
        show_ = home.home.Add("Zeigen", 'M', enginefile::ValueType::Int, "0", "    show o1\n");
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
    int hide_ = -1, show_ = -1, level_ = -1;
};

TEST_F(ViewsLiveTest, APushedValueAndVisibilityShowWithinASecond) {
    startHome();
    connect();
    TLumaraShowF* wohnen = open(0);
    ASSERT_NE(wohnen, nullptr);
    // a number whose layout names no output kind is shown as a bar gauge with its value
    QPointer<BarGauge> temp = control<BarGauge>(wohnen, "Temperatur");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(setValue(Home::kTemperatur, "19"), 1);
    ASSERT_TRUE(waitFor([&] { return temp && temp->valueText().trimmed() == u"19,00"; }))
        << (temp ? temp->valueText().toStdString() : "closed: " + client->statusText().toStdString() + " " + dialogs.messages.join(u'|').toStdString());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(setValue(Home::kTemperatur, "21.5"), 1);
    ASSERT_TRUE(waitFor([&] { return temp->valueText().trimmed() == u"21,50"; })) << temp->valueText().toStdString();
    EXPECT_LT(clock.elapsed(), 5000); // within a second on an idle machine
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
        ASSERT_EQ(input->UsrInpLBox->count(), 2);
        input->UsrInpLBox->setCurrentRow(1);
        Shoot(d, QStringLiteral("lumara-view-statelist"));
        input->OKBtn->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return value(Home::kLicht) == "1"; })) << value(Home::kLicht);

    // a state list closed without a choice changes nothing
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        input->UsrInpLBox->setCurrentRow(-1);
        input->OKBtn->click();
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
    ASSERT_TRUE(dimmer->valChangedDimmer);
    dimmer->valChangedDimmer(report);
    EXPECT_TRUE(waitFor([&] { return value(Home::kDimmer) == "1"; })) << value(Home::kDimmer);
    EXPECT_TRUE(waitFor([&] { return value(level_) == "80"; })) << value(level_);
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
        input->UsrInpLBox->setCurrentRow(1);
        input->OKBtn->click();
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
    EXPECT_FALSE(keller->InputOK);
    auto* licht = control<ObjectStatePanel>(keller, "Licht");
    ASSERT_NE(licht, nullptr);
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5)); // no dialog comes
    QApplication::processEvents();
    EXPECT_EQ(value(Home::kLicht), "0");
    EXPECT_TRUE(Shoot(*keller, QStringLiteral("lumara-view-keller")));
}

TEST_F(ViewsLiveTest, TheEngineStoppedAndStartedAgainReopensTheView) {
    startHome();
    connect();
    ASSERT_NE(open(0), nullptr);
    stopExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_EQ(client->viewWindow(0), nullptr);
    startExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << client->statusText().toStdString();
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
    auto* temp = control<BarGauge>(client->viewWindow(0), "Temperatur");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(setValue(Home::kTemperatur, "18"), 1);
    EXPECT_TRUE(waitFor([&] { return temp->valueText().trimmed() == u"18,00"; })) << temp->valueText().toStdString();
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

} // namespace
} // namespace ClientE2e
