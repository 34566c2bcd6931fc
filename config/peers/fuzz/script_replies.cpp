// The central's script-interface replies as any bytes: the HTTP reply split into
// status, content type and body, the body decoded by its charset, and the name
// list read for device and channel addresses; the parameter-set description's
// "ID:TYPE" and the device list records of the same text.
#include "config/peers/CcuScript.h"
#include "config/modulelogic/DeviceListRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quintor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const HttpReply reply = ParseHttpReply(bytes);
    if (reply.body.size() > bytes.size()) std::abort();
    const QString text = DecodeReplyText(reply.contentType, reply.status == 0 ? bytes : reply.body);
    for (const QString& address : {QStringLiteral("NEQ0123456"), QStringLiteral("NEQ0123456:1"), QString()}) {
        bool found = false;
        (void)NameFromList(text, u'@', address, &found);
        (void)NameFromList(text, u'&', address, &found);
    }
    (void)ValueIdTypeOf(text);
    for (const QString& record : DeviceListRecords(text)) {
        (void)RecordValue(record, QStringLiteral(",TYPE:"));
        if (IsDeviceRecord(record)) (void)RecordChildren(record);
    }
    return 0;
}
