// The import of modules from the central's device list: one module per device
// record the project does not have, re-binding of known modules to the gateway
// the list came from, channels and objects (ModuleChannels.h) and their
// completion from the device data (ChannelCompletion.h). Runs on the GUI thread.
#pragma once

#include "config/model/ProjectModel.h"
#include "config/modulelogic/DeviceTypeSeam.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quintor {

// What the import asks the central and gateways (the hardware window serves it).
struct ImportPeer {
    struct ListReply {
        int result = 0; // 0 complete; above 0 the size needed; below 0 failed
        QString text;
    };
    // DeviceList with a buffer of size bytes.
    std::function<ListReply(const QString& address, int port, int size)> deviceList;
    // The "MASTER" or other parameter set of a channel, as text; empty when none.
    std::function<QString(const QString& channel, const QString& ip, const QString& key, int port)> paramSet;
    // "VALUE_ID:TYPE" of a channel; empty when none.
    std::function<QString(const QString& channel, const QString& ip, int port)> valueIdType;
};

inline constexpr int kFirstListBuffer = 896000;
inline constexpr int kListBufferLimit = 32000000;

// The state of one import run and the routines of its steps.
// Why the device list of address on port (the standard port) was not read, from
// the library's error reply ("ERROR: ..."), in German.
QString DeviceListFailure(const QString& address, int port, const QString& reply);

class ModuleImport {
public:
    ModuleImport(ProjectModel& m, QString programDir, ImportPeer peer, DeviceTypeServices types);

    // Starts a run: clears the energy-meter question and the name list.
    void startRun();

    bool ImportVirtual = false; // "auch virtuelle Module importieren (von CCU)"
    QString DeviceDataFromCent; // the central's name list; empty without names
    bool AutoCreateEMObjects = false;
    bool AutoCreateEMObjectsAsked = false;
    // The devices of the lists read that no module was made for, one line each:
    // the address, the central's name when known, and why.
    QStringList NotImported;
    // The modules made without an object for a channel their device lacks, one line
    // per channel left out.
    QStringList ChannelsLeftOut;
    // What the run left out on purpose (gateways of another kind) and the lists
    // it could not read, for the one report at its end.
    QStringList Notes;
    // The modules of the project that a list of another gateway named: bound to that
    // gateway now, one line each ("name: von A an B").
    QStringList Rebound;
    // The device lists read in this run and the devices they named (virtual ones
    // left out unless asked for).
    int ListsRead = 0;
    int DevicesFound = 0;
    // A list's failure was told in a message of its own (not in Notes).
    bool FailureShown = false;
    unsigned LastDevice = 0;
    QString LastDeviceData;

    // Reads one device list from the gateway of that index (-1: the central at
    // IPCentr) on port and creates what it describes.
    void CreateModulsfromCent(int gatewayIndex, int port, bool quiet);
    // Creates what a device-list text describes (the list step without the request).
    void ImportListText(const QString& ip, int gatewayIndex, int port, const QString& text);
    // -1 type unknown (or ModID 0), 0 module known or an object refused, 1 created.
    int CreateModulFromCentRecord(const QString& ip, int gatewayIndex, int port, const QString& record);
    // Completes the channel of one channel record.
    void CreateDevicesFromCentRecord(const QString& record, const QString& ip);

    // The module whose AdrS equals address; nil when none.
    PPSModul FindModulByAddress(const QString& address) const;
    // Index of the first DevList entry at or after start whose channel AdrS is address; -1.
    int FindDeviceByAddress(int start, const QString& address) const;

    ProjectModel& model() const { return m_; }
    const QString& programDir() const { return programDir_; }
    const ImportPeer& peer() const { return peer_; }
    // The peer of the lists and channel requests that follow.
    void setPeer(ImportPeer peer) { peer_ = std::move(peer); }
    // Where the list of a gateway (-1: the central) is read.
    QString listAddress(int gatewayIndex) const;

private:
    THdwInterface* gateway(int index) const;
    QString unknownType(const QString& address, const QString& type) const;
    void afterList();
    // The templates by the object's device code, and the adjustments by ModID.
    void applyDeviceCodeTemplate(TDevice& dev, TPSObj& obj);
    void applyModuleAdjustments(TDevice& dev, TPSObj& obj, const QString& ip);

    ProjectModel& m_;
    QString programDir_;
    ImportPeer peer_;
    DeviceTypeServices types_;
};

} // namespace quintor
