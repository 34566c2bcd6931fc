#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {
void setPanel(QLabel* panel, const QString& text, const char* colour) {
    panel->setText(text);
    panel->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
}
} // namespace

THdwInterfacesF::THdwInterfacesF(ProjectModel& model, ProgramSettings& settings, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings) {
    setWindowTitle(QStringLiteral("Hardware-Schnittstellen"));
    setWindowFlags(Qt::Window);
    CentTypeCB = new QComboBox(this);
    CentTypeCB->addItems(
        {QStringLiteral("Zentrale Typ 1"), QStringLiteral("Zentrale Typ 2"), QStringLiteral("PC")});
    DravxStatePn = new QLabel(this);
    DravxStatePn->setAlignment(Qt::AlignCenter);
    VersionLb = new QLabel(this);
    DisableHardwareCB = new QCheckBox(QStringLiteral("Hardwareverbindung &deaktivieren"), this);
    LocalAddrLB = new QListWidget(this);
    FHZ2000StatePn = new QLabel(this);
    FHZ1000StatePn = new QLabel(this);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Zentrale:"), CentTypeCB);
    form->addRow(QStringLiteral("Ausführung im PC:"), DravxStatePn);
    form->addRow(QStringLiteral("Version:"), VersionLb);
    form->addRow(DisableHardwareCB);
    form->addRow(QStringLiteral("Eigene Adressen:"), LocalAddrLB);
    form->addRow(QStringLiteral("FHZ 2000:"), FHZ2000StatePn);
    form->addRow(QStringLiteral("FHZ 1000:"), FHZ1000StatePn);
    SetPCUlmoActive({}, false);
    refreshServicePanels();
    loadLibrary();
}

THdwInterfacesF::~THdwInterfacesF() {
    CloseStartedPrograms();
}

void THdwInterfacesF::loadLibrary() {
    if (Library.load(settings_.ProgramDir.toStdString()) == SkervilLibrary::Status::Loaded) return;
    model_.prompts().showMessage(MessageKind::Error,
                                 QString::fromStdString(Library.configurationErrorText()));
    hide();
}

int THdwInterfacesF::ComDravix(char* buffer, int code, int size, const QString& address, int port) {
    if (!Library.ComDravix) return SKERVIL_FAILED;
    return Library.ComDravix(buffer, code, size, toCp1252(address).c_str(), port);
}

QStringList THdwInterfacesF::LocalAddresses() {
    QStringList out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        const QString address = QString::fromLatin1(text);
        if (!address.startsWith(QLatin1String("127.")) && !out.contains(address)) out << address;
    }
    ::freeifaddrs(list);
    return out;
}

void THdwInterfacesF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QStringList addresses = LocalAddresses();
    TEinstData& e = model_.EinstData;
    if (e.IPAdrOwn.isEmpty() && addresses.size() == 1) e.IPAdrOwn = addresses.first();
    LocalAddrLB->clear();
    LocalAddrLB->addItems(addresses);
    const int own = static_cast<int>(addresses.indexOf(e.IPAdrOwn));
    LocalAddrLB->setCurrentRow(own);
}

void THdwInterfacesF::SetFHZComPort() {
    for (int i = 0; i < model_.FHZInterfList.count(); ++i) {
        const THdwInterface* fhz = model_.FHZInterfList.object(i);
        if (fhz && fhz->IType == 2001) {
            if (!fhz->HdwAddr.isEmpty()) model_.EinstData.ComPort = fhz->HdwAddr;
            return;
        }
    }
}

void THdwInterfacesF::SetPCUlmoActive(const QString& version, bool mode) {
    if (mode) {
        setPanel(DravxStatePn, QStringLiteral("aktiv"), "lime");
        if (!version.isEmpty()) VersionLb->setText(version);
        PCUlmoActive = true;
        DisableHardwareCB->setEnabled(false);
    } else {
        setPanel(DravxStatePn, QStringLiteral("nicht aktiv"), "red");
        PCUlmoActive = false;
        DisableHardwareCB->setEnabled(true);
    }
}

void THdwInterfacesF::unregisterAt(const QString& address, int port) {
    // Gives the gateway time to finish earlier calls; the event loop keeps running.
    QEventLoop wait;
    QTimer::singleShot(UnregisterPauseMs, &wait, &QEventLoop::quit);
    wait.exec();
    if (!Library.InitInterface) return;
    const TEinstData& e = model_.EinstData;
    const std::string callback =
        toCp1252(QStringLiteral("xmlrpc://") + e.IPAdrOwn + u':' + QString::number(e.PortOwn));
    Library.InitInterface(callback.c_str(), "", toCp1252(address).c_str(), port);
}

void THdwInterfacesF::DisconnectInterfaces() {
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        THdwInterface* gateway = model_.HdwInterfList.object(i);
        if (!gateway || gateway->IType >= 50 || !gateway->Connected) continue;
        unregisterAt(gateway->IPAdr, 2001);
        if (gateway->IType == 10) {
            unregisterAt(gateway->IPAdr, 2000);
            unregisterAt(gateway->IPAdr, 2010);
        }
        gateway->Connected = false;
    }
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && BidCosRegistered && Library.InitInterface) {
        QEventLoop wait;
        QTimer::singleShot(UnregisterPauseMs, &wait, &QEventLoop::quit);
        wait.exec();
        const std::string callback =
            toCp1252(QStringLiteral("xmlrpc://") + e.IPAdrOwn + u':' + QString::number(e.PortOwn));
        if (Library.InitInterface(callback.c_str(), "", toCp1252(e.IPAdrOwn).c_str(), 2001) >= 0)
            BidCosRegistered = false;
    }
}

bool THdwInterfacesF::startProgram(std::unique_ptr<QProcess>& process, const QString& name,
                                   const QStringList& arguments) {
    const QString path = settings_.ProgramDir + u'/' + name;
    if (!QFileInfo(path).isExecutable()) return false;
    process = std::make_unique<QProcess>();
    process->setProgram(path);
    process->setArguments(arguments);
    process->start();
    return process->waitForStarted(1000);
}

bool THdwInterfacesF::StartFHZ2000Service() {
    const TEinstData& e = model_.EinstData;
    if (e.DravxInCent) return false;
    if (fhz2000_ && fhz2000_->state() != QProcess::NotRunning) {
        refreshServicePanels();
        return false;
    }
    if (!startProgram(fhz2000_, QStringLiteral("Ambrel2"),
                      {e.IPDravx + u':' + QString::number(e.PortDravx)})) {
        fhz2000_.reset();
        return false;
    }
    refreshServicePanels();
    return true;
}

void THdwInterfacesF::StartFHZ1xxxService() {
    const TEinstData& e = model_.EinstData;
    if (!fhz1xxx_ || fhz1xxx_->state() == QProcess::NotRunning) {
        if (!startProgram(fhz1xxx_, QStringLiteral("Ambrel1"),
                          {e.ComPort, e.IPDravx + u':' + QString::number(e.PortDravx)})) {
            fhz1xxx_.reset();
            model_.prompts().showMessage(MessageKind::Error,
                                         QStringLiteral("Fehler beim Starten der FHZ-Interface-Software"));
        }
    }
    refreshServicePanels();
}

void THdwInterfacesF::CloseStartedPrograms() {
    for (std::unique_ptr<QProcess>* p : {&fhz2000_, &fhz1xxx_}) {
        if (!*p) continue;
        if ((*p)->state() != QProcess::NotRunning) {
            (*p)->terminate();
            if (!(*p)->waitForFinished(2000)) {
                (*p)->kill();
                (*p)->waitForFinished(2000);
            }
        }
        p->reset();
    }
    refreshServicePanels();
}

void THdwInterfacesF::refreshServicePanels() {
    auto show = [](QLabel* panel, const std::unique_ptr<QProcess>& p) {
        if (p && p->state() != QProcess::NotRunning)
            setPanel(panel, QStringLiteral("aktiv"), "lime");
        else
            setPanel(panel, QStringLiteral("nicht aktiv"), "red");
    };
    show(FHZ2000StatePn, fhz2000_);
    show(FHZ1000StatePn, fhz1xxx_);
}

int ServiceGetState(const QString&) {
    return -1;
}

bool ServiceStart(const QString&) {
    return false;
}

bool ServiceStop(const QString&) {
    return false;
}
