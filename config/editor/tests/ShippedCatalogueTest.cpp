// Every type of the catalogue the program ships (built into the bin folder), in
// the running program: its library entry, its device data, the manual add, the
// completion of an imported module, and "&Bearbeiten" opening its editor, all
// without a message box.
#include "config/editor/tests/ProgramFixture.h"
#include "testsupport/config/ProjectDifference.h"

#include "config/devtypes/DevTypeSession.h"
#include "common/qt/Clock.h"
#include "config/devtypes/DeviceTypeFile.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ModuleCatalogue.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ModuleImport.h"
#include "config/modules/ModulAuswF.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/TypingFields.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <map>
#include <set>

namespace quintor {

// Texts in failure output.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace Qt::StringLiterals;

// The editor each shipped type opens (window caption); empty: the type has none.
const std::map<QString, QString>& ExpectedEditors() {
    static const std::map<QString, QString> editors = {
        {u"HM-ZX-SA1"_s, u"Aktoren HomeMatic"_s},
        {u"HM-ZX-SA4"_s, u"Aktoren HomeMatic"_s},
        {u"HM-LC-Sw2-FM"_s, u"Aktoren HomeMatic"_s},
        {u"HM-ZX-DA1"_s, u"Aktoren HomeMatic"_s},
        {u"HM-ZX-RA1"_s, u"Aktoren HomeMatic"_s},
        {u"HM-ZX-TK1"_s, u"Taster- und Binärsensoren"_s},
        {u"HMIP-ZX-BM1"_s, u"Taster- und Binärsensoren"_s},
        {u"HM-ZX-TA2"_s, u"Taster- und Binärsensoren"_s},
        {u"HM-ZX-HT1"_s, u"Sensoren HomeMatic"_s},
        {u"FX-ST1"_s, u"Aktoren"_s},
        {u"FX-DI1"_s, u"Aktoren"_s},
        {u"FX-TS1"_s, u"Sensoren FHZ"_s},
        {u"EO-ST1"_s, u"Aktoren"_s},
        {u"EO-TA4"_s, u"Tast/Schaltsensoren"_s},
        {u"EX-RK8"_s, u"Aktoren HomeMatic"_s},
        {u"EX-EK8"_s, u"Taster- und Binärsensoren"_s},
        {u"ZX-SD1"_s, u"Aktoren HomeMatic"_s},
        {u"ZX-WT1"_s, u"Sensoren HomeMatic"_s},
        {u"ZX-WS1"_s, u"Wetterstation"_s},
        {u"IP-LA1"_s, QString()},
    };
    return editors;
}

// The port a channel's values go to, by its system.
std::set<int> BusPorts(int sysId) {
    switch (sysId) {
    case 6000: return {2000, 2001, 2010};
    case 7000: return {2000};
    case 2000: return {12000};
    case 14000: return {14000};
    default: return {};
    }
}

// A device record of the central's list and one channel record per channel.
QString DeviceRecords(const QString& address, const QString& type, int channels) {
    QStringList children;
    for (int k = 0; k <= channels; ++k) children << u'"' + address + u':' + QString::number(k) + u'"';
    QString text = u"[ADDRESS:\"%1\",CHILDREN:{%2},FIRMWARE:\"1.0\",TYPE:\"%3\"]"_s.arg(address, children.join(u','), type);
    for (int k = 1; k <= channels; ++k)
        text += u"[ADDRESS:\"%1:%2\",DIRECTION:1,PARENT:\"%1\",PARENT_TYPE:\"%3\",TYPE:\"CH\"]"_s.arg(address)
                    .arg(k)
                    .arg(type);
    return text;
}

class ShippedCatalogueTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        script.expectMessage(); // the first-run hint
        start();
        model.setPrompts(&prompts);
        // The project has an FHZ interface and an EnOcean gateway, as the radio editors expect.
        auto* fhz = new THdwInterface;
        fhz->Name = u"FHZ1"_s;
        fhz->IType = 2000;
        fhz->SysID = 2000;
        fhz->HdwAddr = u"1"_s;
        model.FHZInterfList.add(fhz->Name, fhz);
        auto* eno = new THdwInterface;
        eno->Name = u"EnOcean1"_s;
        eno->IType = 100;
        eno->SysID = 14000;
        eno->IPAdr = u"127.0.0.1"_s;
        eno->IPPort = 14000;
        model.HdwInterfList.add(eno->Name, eno);
        window = program->ModulAuswF.get();
        ASSERT_NE(window, nullptr);
        // Every window shown from here on is an editor: its caption is recorded.
        SetModalHook([this](QDialog& dialog) {
            opened << dialog.windowTitle();
            if (!shotName.isEmpty()) {
                dialog.adjustSize();
                WritePicture(dialog, u"shots/catalogue"_s, shotName);
            }
            if (auto* eno = dialog.findChild<QGroupBox*>(u"pnEnoConfig"_s)) enoPanels += eno->isVisibleTo(&dialog);
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override {
        SetModalHook({});
        model.setPrompts(nullptr);
        ProgramFixture::TearDown();
    }

    // Every message since the last call, cleared.
    QStringList takeMessages() {
        QStringList out = prompts.messages;
        prompts.messages.clear();
        return out;
    }

    // The channels of a module: each with its object, its bus port and system.
    void expectChannels(const TPSModul& module, const QString& how) {
        SCOPED_TRACE((how + u' ' + module.ModTyp).toStdString());
        EXPECT_EQ(module.DeviceList.size(), module.CntDev);
        EXPECT_GT(module.CntDev, 0);
        const std::set<int> ports = BusPorts(module.SysID);
        for (const PDevice& d : module.DeviceList) {
            ASSERT_TRUE(d && d->ObjP) << d->DevNam.toStdString();
            EXPECT_EQ(d->SysID, module.SysID) << d->DevNam.toStdString();
            if (!ports.empty()) {
                EXPECT_TRUE(ports.count(d->BusTyp)) << d->DevNam.toStdString() << " bus " << d->BusTyp;
            }
            EXPECT_NE(d->HdwTyp, 0) << d->DevNam.toStdString();
        }
    }

    // "&Bearbeiten" on the module: the caption of the editor that opened, or the
    // message shown instead.
    QString editModule(const TPSModul& module) {
        QListWidget* box = child<QListWidget>(*window, "Modulbox");
        const auto items = box->findItems(module.Name, Qt::MatchExactly);
        if (items.size() != 1) return u"(not listed)"_s;
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        opened.clear();
        shotName = module.ModTyp;
        ::child<QPushButton>(*window, "EditModulBtn")->click();
        shotName.clear();
        const QStringList shown = takeMessages();
        return (opened + shown).join(u'|');
    }

    QueuedPrompts prompts;
    TModulAuswF* window = nullptr;
    int enoPanels = 0;    // EnOcean gateway choices shown by the editors
    QStringList opened;   // captions of the windows shown by the last command
    QString shotName;     // the picture name of the editor opened next
};

TEST_F(ShippedCatalogueTest, EveryLibraryTypeIsAddedByHandAndOpensItsEditor) {
    QComboBox* systems = child<QComboBox>(*window, "SystemSelCB");
    systems->setCurrentIndex(systems->findText(u"Alle"_s));
    QListWidget* library = child<QListWidget>(*window, "ModulAuswLB");
    const QStringList entries = ListTexts(library);
    // Every catalogue type of the radio families and every device-type file is listed.
    std::set<QString> listed;
    for (const QString& entry : entries) listed.insert(entry.section(u" - "_s, 0, 0));
    for (const auto& [type, editor] : ExpectedEditors()) {
        if (!type.startsWith(u"EX-"_s)) {
            EXPECT_TRUE(listed.count(type)) << type.toStdString();
        }
    }

    for (int row = 0; row < entries.size(); ++row) {
        const QString type = entries[row].section(u" - "_s, 0, 0);
        SCOPED_TRACE(entries[row].toStdString());
        const int before = model.ModulList.count();
        library->setCurrentRow(row);
        library->item(row)->setSelected(true);
        const QString name = u"Hand%1"_s.arg(row);
        prompts.inputs.push_back(name);
        ::child<QPushButton>(*window, "GetModulBtn")->click();
        QStringList shown = takeMessages();
        // The one warning before the first HomeMatic type added by hand.
        shown.removeIf([](const QString& text) { return text.startsWith(u"Die manuelle Modulauswahl"_s); });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        ASSERT_EQ(model.ModulList.count(), before + 1);
        const TPSModul* module = model.ModulList.find(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->ModTyp, type);
        expectChannels(*module, u"added"_s);

        const auto expected = ExpectedEditors().find(type);
        ASSERT_NE(expected, ExpectedEditors().end()) << "a shipped type the test does not know";
        const QString opened = editModule(*module);
        EXPECT_EQ(opened, expected->second.isEmpty() ? u"Kein Editor für \"%1\" vorhanden"_s.arg(type)
                                                     : expected->second);
    }
    window->show();
    window->RefreshBox();
    WritePicture(*window, u"shots/catalogue"_s, u"Hardware-Module"_s);
    // Both EnOcean types keep their own system; the sensor editor shows the gateway choice.
    EXPECT_EQ(enoPanels, 1);
}

// Every shipped type added by hand, its editor opened by "&Bearbeiten": Escape with the
// cursor in the object name, and OK with nothing edited, leave what a save writes as
// it was. (A radio module without a gateway is proposed the project's only one, which
// OK takes: it goes through its editor once first.)
TEST_F(ShippedCatalogueTest, EveryShippedTypesEditorWritesNothingOnOkOrEscape) {
    QComboBox* systems = child<QComboBox>(*window, "SystemSelCB");
    systems->setCurrentIndex(systems->findText(u"Alle"_s));
    QListWidget* library = child<QListWidget>(*window, "ModulAuswLB");
    for (int row = 0; row < library->count(); ++row) {
        library->setCurrentRow(row);
        library->item(row)->setSelected(true);
        prompts.inputs.push_back(u"Hand%1"_s.arg(row));
        ::child<QPushButton>(*window, "GetModulBtn")->click();
    }
    takeMessages();
    // Every save carries the same time.
    const QDateTime now = QDateTime::currentDateTime();
    setClock([now] { return now; });
    struct RestoreClock {
        ~RestoreClock() { setClock({}); }
    } restoreClock;
    auto bytes = [this] {
        const bool changed = model.ProjectChanged;
        std::string out = ProjectFileBytes(model, settings, u"Haus"_s);
        model.ProjectChanged = changed;
        return out;
    };
    QString step;
    SetModalHook([&step](QDialog& d) {
        if (!step.isEmpty()) {
            d.show();
            if (step == u"OK"_s) {
                if (auto* ok = d.findChild<QPushButton*>(u"OKBtn"_s)) ok->click();
            } else if (QWidget* name = d.findChild<QWidget*>(u"ObjNamEdt"_s); name && name->isVisible()) {
                d.activateWindow();
                if (QTest::qWaitForWindowActive(&d)) name->setFocus();
                QTest::keyClick(name, Qt::Key_Escape);
            }
            if (d.isVisible()) QTest::keyClick(&d, Qt::Key_Escape);
            step.clear(); // a window it opens is closed
            return d.result();
        }
        return int(QDialog::Rejected);
    });
    int tried = 0;
    for (int i = 0; i < model.ModulList.count(); ++i) {
        const TPSModul& module = *model.ModulList.object(i);
        const auto editor = ExpectedEditors().find(module.ModTyp);
        if (editor == ExpectedEditors().end() || editor->second.isEmpty()) continue;
        // A radio module without its gateway goes through its editor once first.
        const bool proposed = module.HdwInterf.isEmpty() && (module.SysID == 2000 || module.SysID == 14000);
        const QStringList steps = proposed ? QStringList{u"OK"_s, u"Escape"_s, u"OK"_s} : QStringList{u"Escape"_s, u"OK"_s};
        for (int k = 0; k < steps.size(); ++k) {
            const QString& what = steps[k];
            const bool first = proposed && k == 0;
            SCOPED_TRACE((module.ModTyp + u' ' + what).toStdString());
            window->RefreshBox();
            const std::string before = bytes();
            step = what;
            QListWidget* box = child<QListWidget>(*window, "Modulbox");
            const auto items = box->findItems(module.Name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << module.Name.toStdString();
            box->setCurrentItem(items[0]);
            items[0]->setSelected(true);
            ::child<QPushButton>(*window, "EditModulBtn")->click();
            if (!first) {
                EXPECT_EQ(Difference(before, bytes(), true), "");
            }
            takeMessages();
        }
        ++tried;
    }
    EXPECT_GE(tried, 15);
}

TEST_F(ShippedCatalogueTest, EveryCatalogueTypeIsImportedAndCompletedFromItsDeviceData) {
    QString list;
    std::map<QString, QString> typeOf; // address -> type
    int n = 0;
    for (const TModuleRec& rec : model.ModuleTable) {
        const QString address = u"ZXA%1"_s.arg(++n, 7, 10, QLatin1Char('0'));
        typeOf[address] = rec.ModulTyp;
        list += DeviceRecords(address, rec.ModulTyp, rec.CntDev);
        // Each type's device data line is there.
        EXPECT_FALSE(FindDeviceRecord(model, programDir, u"DEV%1.QVX"_s.arg(rec.SysID), QString::number(rec.ModID))
                         .isEmpty())
            << rec.ModulTyp.toStdString();
    }
    ASSERT_GE(n, 14);
    ImportPeer peer;
    peer.deviceList = [&](const QString&, int port, int) {
        ImportPeer::ListReply reply;
        if (port == 2001) reply.text = list;
        return reply;
    };
    model.EinstData.IPCentr = u"127.0.0.1"_s;
    ModuleImport run(model, programDir, peer, {});
    run.startRun();
    run.CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_EQ(model.ModulList.count(), n);
    window->RefreshBox();
    for (int i = 0; i < model.ModulList.count(); ++i) {
        const TPSModul& module = *model.ModulList.object(i);
        EXPECT_EQ(typeOf[module.AdrS], module.ModTyp);
        expectChannels(module, u"imported"_s);
        for (const PDevice& d : module.DeviceList)
            EXPECT_EQ(d->CreateSource, u'O') << d->DevNam.toStdString() << " was not completed";
        EXPECT_EQ(editModule(module), ExpectedEditors().at(module.ModTyp)) << module.ModTyp.toStdString();
    }
}

TEST_F(ShippedCatalogueTest, LampDescriptionsBuildTheirModulesWithoutAnEditor) {
    devtypes::DevTypeSession session;
    session.programDir = programDir;
    const QStringList files = QDir(programDir + u"/Devices"_s).entryList({u"S5000-*.dev"_s}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int k = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString address = u"LAMP%1"_s.arg(++k);
        ASSERT_TRUE(devtypes::ReadDeviceTypeFile(model, session, 2, file, address, -1));
        EXPECT_EQ(takeMessages(), QStringList());
        const TPSModul* module = model.ModulList.find(u"_A"_s + address);
        ASSERT_NE(module, nullptr);
        expectChannels(*module, u"lamp"_s);
        window->RefreshBox();
        EXPECT_EQ(editModule(*module), NoEditorText(*module));
    }
}

// The editors "&Bearbeiten" opens on the example home's modules: Return in any of
// their fields is OK or nothing; it never runs another button (a rename, an address
// change, a learning wait) nor opens another window.
TEST_F(ShippedCatalogueTest, ReturnInTheExampleHomesDeviceEditorsIsOkOrNothing) {
    QDir().mkpath(dataDir());
    const QString home = dataDir() + u"/Haus.SPG"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), home));
    // Opened as the open command opens it.
    SetModalHook([&home](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        if (!files) return int(QDialog::Rejected);
        files->selectFile(home);
        static_cast<QDialog*>(files)->accept();
        return files->result();
    });
    ui().ffnen1->trigger();
    ASSERT_EQ(model.ProjectName, u"Haus"_s) << takeMessages().join(u'|').toStdString();
    takeMessages();
    QStringList modules;
    for (int i = 0; i < model.ModulList.count(); ++i)
        modules << model.ModulList.object(i)->AdrS;
    ASSERT_EQ(modules.size(), 4) << modules.join(u' ').toStdString();
    int depth = 0;
    int field = 0, fields = 0;
    int result = -1; // -1: left open
    QString where;
    QStringList nested;
    SetModalHook([&](QDialog& dialog) {
        if (depth > 0) {
            nested << dialog.windowTitle();
            return int(QDialog::Rejected);
        }
        ++depth;
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        const QList<QWidget*> typing = TypingFields(dialog);
        fields = static_cast<int>(typing.size());
        if (field < fields) {
            where = dialog.windowTitle() + u' ' + FieldName(*typing[field]);
            typing[field]->setFocus();
            QTest::keyClick(typing[field], Qt::Key_Return);
        }
        result = dialog.isVisible() ? -1 : dialog.result();
        if (dialog.isVisible()) dialog.reject();
        --depth;
        return dialog.result();
    });
    int tried = 0;
    for (int i = 0; i < model.ModulList.count(); ++i) {
        const TPSModul& module = *model.ModulList.object(i);
        for (field = 0, fields = 1; field < fields; ++field) {
            window->RefreshBox();
            const QString shown = editModule(module); // the messages of the editor
            if (field >= fields) break;
            ++tried;
            SCOPED_TRACE(where.toStdString());
            EXPECT_TRUE(nested.isEmpty()) << nested.join(u'|').toStdString();
            EXPECT_EQ(shown, QString());
            EXPECT_TRUE(prompts.proposals.isEmpty()) << "a name was asked for";
            EXPECT_TRUE(result == -1 || result == QDialog::Accepted) << result;
            nested.clear();
            prompts.proposals.clear();
        }
    }
    EXPECT_GT(tried, 8);
}

} // namespace

} // namespace quintor
