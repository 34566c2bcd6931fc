// The module window over the hardware project with a test catalogue and device
// data in the program folder, the project folder below it and the central
// running the engine.
#pragma once

#include "common/LineScramble.h"
#include "config/modules/ModulAuswF.h"
#include "config/peers/BidCosService.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/HardwareWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace quintor {

// Our own types: HomeMatic radio, HmIP, wired, the central's virtual keys, a type
// the library leaves out (prefix) and one it hides ("Dummy").
inline const char* const kTestCatalogue[] = {
    "6000;6001;HM-LC-Sw1-FM;1;Schalter;Schaltaktor 1-fach;Aktoren;6001;;(0);",
    "6000;6402;HmIP-SMI;2;Bewegung;Bewegungsmelder innen;Sensoren;6510;;(0);",
    "6000;6004;HMW-IO-12;2;Wired;Wired Ein/Ausgabe;Aktoren;6001;;(0);",
    "6000;6999;HM-RCV-50;2;Zentrale;Virtuelle Tasten;Zentrale;6999;;(0);",
    "6000;6600;XY-OTHER;1;Andere;Nicht gelistet;Sensoren;6601;;(0);",
    "6000;6111;HM-DUMMY;1;Dummy;Dummy;Aktoren;6001;;(0);",
    "6000;999;HM-PB-999;2;Ohne;Ohne Kanaele;Aktoren;6001;;(0);",
};
// One type of a second family. With the FHZ2000 filter chosen, the library therefore shows exactly
// one line, FX-ST1.
inline const char* const kTestFhzCatalogue[] = {
    "2000;2101;FX-ST1;1;Funkschalter;Funk-Zwischenstecker;Aktoren;2001;;(0);",
};
// The first field matches the second field of a catalogue line: 6001 belongs to HM-LC-Sw1-FM, 6004
// to HMW-IO-12. Type 999 has no row here on purpose of the tests: a module made from HM-PB-999
// ends up with an empty device list, while one made from HM-LC-Sw1-FM gets one device.
inline const char* const kTestDeviceData[] = {
    "6001;1S;[<1>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,1,,0]",
    "6004;2S;[<1>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,0,,0];[<2>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,0,,0]",
    "6402;ALL;U;2;0;STATE;2;11;1;0;SONOFF;MOTION;0;1;;1",
    "6999;ALL;U;2;0;STATE;2;11;1;0;KEY;PRESS;0;1;;0",
};

// The window works on the model and settings of the base fixture and gets plain pointers to its
// import requests and BidCos service, so it must be gone before the base is torn down.
class ModuleWindowFixture : public HardwareWindowFixture {
protected:
    // The order matters: the base provides the folder, the catalogue files have to be in it before
    // InitAll reads them, and the window gets its helpers before InitAll runs. A fatal assertion
    // leaves only the function it stands in, hence the ASSERT_NO_FATAL_FAILURE around the called
    // steps.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareWindowFixture::SetUp());
        writeCatalogue("MOD6000.QVX", kTestCatalogue);
        writeCatalogue("MOD2000.QVX", kTestFhzCatalogue);
        writeCatalogue("DEV6000.QVX", kTestDeviceData);
        settings.DataDir = folder.path() + "/daten";
        QDir().mkpath(settings.DataDir);
        model.EinstData.DravxInCent = true;
        ASSERT_NO_FATAL_FAILURE(openHardwareWindow());
        window = std::make_unique<TModulAuswF>(model, settings);
        window->setImportRequests(imports.get());
        window->setBidCosService(&programs->bidCos());
        window->InitAll();
        // A message raised while the catalogue loads would otherwise go unnoticed, so its text
        // becomes the failure text.
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    }
    // The window goes first, as it refers to objects that the base takes down.
    void TearDown() override {
        window.reset();
        HardwareWindowFixture::TearDown();
    }

    // N is deduced from the array, so a table can grow without a count to keep in step. The header
    // goes in as the first line and the rows follow unchanged, each ended by CR LF. The file is
    // flushed and closed when the local QFile goes out of scope.
    template <std::size_t N> void writeCatalogue(const char* name, const char* const (&lines)[N]) {
        QFile file(folder.path() + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((MakeScrambleHeader(0, 'a', 'b') + "\r\n").c_str());
        for (const char* line : lines)
            file.write(QByteArray(line) + "\r\n");
    }
    // A fixture file for SimCentral.
    QString fixture(const QString& name, const QString& text) {
        const QString path = folder.path() + u'/' + name;
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // A HomeMatic gateway without a port of its own.
    THdwInterface* addGateway(const QString& name, int iType, const QString& address) {
        return HardwareWindowFixture::addGateway(name, iType, 6000, address, 0);
    }
    // The leading colons pick the free function; without them the name would find this member
    // again.
    template <typename T> T* child(const char* name) { return ::child<T>(*window, name); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Clicks an import button and lets the event loop run until the import has ended.
    void import(const char* button) {
        // The spy has to exist before the click. An import can end while the click is still being
        // handled, and a spy made later would miss the signal and wait the full 60 seconds.
        QSignalSpy finished(window.get(), &TModulAuswF::importFinished);
        click(button);
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(60000)) << button << " did not end";
        }
    }
    // The index follows the order in which the gateways were added, starting at 0.
    void selectGateway(int index) {
        window->show();
        child<QComboBox>("InterfaceCB")->setCurrentIndex(index);
    }
    // The name must occur exactly once in the visible list, so a module hidden by the gateway
    // filter fails here. Current item and selection are separate states of a list widget, so both
    // are set.
    void selectModule(const QString& name) {
        QListWidget* box = child<QListWidget>("Modulbox");
        const auto items = box->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
    }
    // Gives the texts in the order shown, so comparisons also check the sorting. It calls
    // findChild itself because child() is not const.
    QStringList listed(const char* list) const {
        return ListTexts(window->findChild<QListWidget*>(QLatin1String(list)));
    }
    void picture(const QString& name) { WritePicture(*window, QStringLiteral("shots/modules"), name); }

    std::unique_ptr<TModulAuswF> window;
};

} // namespace quintor
