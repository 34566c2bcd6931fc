// The module window over a scratch program folder with a test catalogue and
// device data, the hardware window with the communication library, moved peer
// ports and private settings folders.
#pragma once

#include "testsupport/qt/WindowChild.h"
#include "common/LineScramble.h"
#include "config/hardware/HdwInterfacesF.h"
#include "testsupport/qt/SimPeers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/modules/ModulAuswF.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
inline const char* const kTestFhzCatalogue[] = {
    "2000;2101;FX-ST1;1;Funkschalter;Funk-Zwischenstecker;Aktoren;2001;;(0);",
};
inline const char* const kTestDeviceData[] = {
    "6001;1S;[<1>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,1,,0]",
    "6004;2S;[<1>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,0,,0];[<2>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,0,,0]",
    "6402;ALL;U;2;0;STATE;2;11;1;0;SONOFF;MOTION;0;1;;1",
    "6999;ALL;U;2;0;STATE;2;11;1;0;KEY;PRESS;0;1;;0",
};

class ModuleWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestPeerPorts();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + "/etc"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + "/data"));
        ASSERT_TRUE(
            QFile::link(QStringLiteral(HA_BIN_DIR "/libSkervil.so"), folder.path() + "/libSkervil.so"));
        writeCatalogue("MOD6000.QVX", kTestCatalogue);
        writeCatalogue("MOD2000.QVX", kTestFhzCatalogue);
        writeCatalogue("DEV6000.QVX", kTestDeviceData);
        model.setPrompts(&prompts);
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path() + "/daten";
        QDir().mkpath(settings.DataDir);
        TEinstData& e = model.EinstData;
        e.IPAdrOwn = QStringLiteral("127.0.0.1");
        e.PortOwn = FreeLoopbackPort();
        e.IPCentr = QStringLiteral("127.0.0.1");
        e.IPDravx = QStringLiteral("127.0.0.1");
        e.DravxInCent = true;
        hardware = std::make_unique<THdwInterfacesF>(model, settings);
        ASSERT_TRUE(hardware->library().loaded());
        window = std::make_unique<TModulAuswF>(model, settings);
        window->setHardwareWindow(hardware.get());
        window->InitAll();
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    }
    void TearDown() override {
        window.reset();
        hardware.reset();
        model.setPrompts(nullptr);
    }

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
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    THdwInterface* addGateway(const QString& name, int iType, const QString& address) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = 6000;
        entry->IPAdr = address;
        model.HdwInterfList.add(name, entry);
        return entry;
    }
    template <typename T> T* child(const char* name) {
        return ::child<T>(*window, name);
    }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    void selectGateway(int index) {
        window->show();
        child<QComboBox>("InterfaceCB")->setCurrentIndex(index);
    }
    void selectModule(const QString& name) {
        QListWidget* box = child<QListWidget>("Modulbox");
        const auto items = box->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
    }
    QStringList listed(const char* list) const {
        QStringList texts;
        const QListWidget* box = window->findChild<QListWidget*>(QLatin1String(list));
        for (int i = 0; i < box->count(); ++i)
            texts << box->item(i)->text();
        return texts;
    }
    void picture(const QString& name) {
        const QString dir = QStringLiteral(HA_BIN_DIR "/../shots/modules");
        QDir().mkpath(dir);
        window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts;
    std::unique_ptr<THdwInterfacesF> hardware;
    std::unique_ptr<TModulAuswF> window;
};
