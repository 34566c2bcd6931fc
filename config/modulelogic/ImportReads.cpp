/*
 * Splits an import into questions known beforehand and answers looked up later.
 * ImportChannelRequests derives the questions from the device list and the project; ReadAnswers
 * wraps the stored replies as an ImportPeer. Both sides meet in ImportChannelRequest::id(), so a
 * reply is found only if channel, ip, key and port agree. Lookups that find nothing are recorded
 * in misses_.
 */
#include "config/modulelogic/ImportReads.h"

#include "config/modulelogic/DeviceListRecords.h"
#include "config/modulelogic/ModuleNaming.h"

#include <QSet>

namespace quintor {

namespace {

// Module kinds whose import asks the peer: the energy meter its channels'
// "MASTER" set, the counter inputs each channel's value type.
constexpr std::uint32_t kMeter = 6901;
constexpr std::uint32_t kCounterInputs = 6065;

// Gives 0 for an empty type or one not in the catalogue, which matches neither kind below.
std::uint32_t ModIdOf(const ProjectModel& m, const QString& type) {
    if (type.isEmpty()) return 0;
    const std::optional<TModuleRec> rec = FindModuleType(m, type);
    return rec ? rec->ModID : 0;
}

QString unquoted(QString text) {
    text = text.trimmed();
    text.remove(u'"');
    return text;
}

} // namespace

// The key for both duplicate removal and answer lookup: a ParamSet for channel C1 on host h, port
// 7, gives "P|C1|h|MASTER|7". Changing the format for one use changes it for the other.
QString ImportChannelRequest::id() const {
    return (kind == Kind::ParamSet ? QStringLiteral("P|") : QStringLiteral("V|")) + channel + u'|' + ip + u'|' +
           key + u'|' + QString::number(port);
}

std::vector<ImportChannelRequest> ImportChannelRequests(const ProjectModel& m, const QString& ip, int port,
                                                        const QString& listText) {
    std::vector<ImportChannelRequest> out;
    QSet<QString> seen;
    // Empty channels, such as the one from an empty CHILDREN list, are dropped here, and a
    // repeated question keeps its first place in the order.
    const auto add = [&](ImportChannelRequest::Kind kind, const QString& channel, const QString& key, int atPort) {
        if (channel.isEmpty()) return;
        ImportChannelRequest request{kind, channel, ip, key, atPort};
        if (seen.contains(request.id())) return;
        seen.insert(request.id());
        out.push_back(std::move(request));
    };
    QSet<QString> listed;
    for (const QString& record : DeviceListRecords(listText)) {
        const QString address = RecordValue(record, QStringLiteral("[ADDRESS:"));
        listed.insert(address);
        const bool device = IsDeviceRecord(record);
        // The leading comma matters: "TYPE:" alone would also match inside "PARENT_TYPE:".
        const std::uint32_t modId = ModIdOf(
            m, RecordValue(record, device ? QStringLiteral(",TYPE:") : QStringLiteral(",PARENT_TYPE:")));
        if (modId == kMeter && device) {
            for (const QString& child : RecordChildren(record))
                add(ImportChannelRequest::Kind::ParamSet, unquoted(child), QStringLiteral("MASTER"), port);
        } else if (modId == kCounterInputs) {
            // The device and its children are both asked; a child that also has its own record
            // yields the same id and is added once.
            add(ImportChannelRequest::Kind::ValueType, address, {}, port);
            if (device)
                for (const QString& child : RecordChildren(record))
                    add(ImportChannelRequest::Kind::ValueType, unquoted(child), {}, port);
        }
    }
    // Counter inputs the project has already keep the port they were imported on.
    for (int i = 0; i < m.DevList.count(); ++i) {
        const TDevice* d = m.DevList.object(i);
        // Only devices named in this list are asked again. If IPPort equals port the question is a
        // duplicate and falls away; if it differs, both ports are asked.
        if (d && d->ModulP && d->ModulP->ModID == kCounterInputs && listed.contains(d->AdrS))
            add(ImportChannelRequest::Kind::ValueType, d->AdrS, {}, d->IPPort);
    }
    return out;
}

// The pointer refers into lists_, so it must not be kept across a change to that container.
const ImportPeer::ListReply* ImportReads::list(int port) const {
    const auto found = lists_.constFind(port);
    return found == lists_.constEnd() ? nullptr : &found.value();
}

ImportPeer ReadAnswers(const std::shared_ptr<ImportReads>& reads) {
    ImportPeer peer;
    // The lambdas share ownership of reads, so the peer may outlive the caller's pointer. The list
    // is chosen by port alone; address only appears in the miss text.
    peer.deviceList = [reads](const QString& address, int port, int) {
        if (const ImportPeer::ListReply* reply = reads->list(port)) return *reply;
        reads->misses_ << QStringLiteral("list %1:%2").arg(address).arg(port);
        return ImportPeer::ListReply{-1, QStringLiteral("ERROR: list not read")};
    };
    const auto answer = [reads](const ImportChannelRequest& request) {
        const auto found = reads->answers_.constFind(request.id());
        if (found != reads->answers_.constEnd()) return found.value();
        // The caller gets an empty string here, which looks like a stored empty answer; misses_ is
        // what tells them apart.
        reads->misses_ << request.id();
        return QString();
    };
    peer.paramSet = [answer](const QString& channel, const QString& ip, const QString& key, int port) {
        return answer({ImportChannelRequest::Kind::ParamSet, channel, ip, key, port});
    };
    peer.valueIdType = [answer](const QString& channel, const QString& ip, int port) {
        // The empty key must match the one used when the question was built, giving "V|C1|h||7".
        return answer({ImportChannelRequest::Kind::ValueType, channel, ip, {}, port});
    };
    return peer;
}

} // namespace quintor
