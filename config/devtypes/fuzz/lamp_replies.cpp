// The lamp gateways' answers as any bytes: the Hue bridge's registration and
// test replies and its light object, the Lightify gateway's node list, and the
// JSON value readers of the device descriptions. The first byte picks the
// reader; the lamp type files are the shipped catalogue's.
#include "config/devtypes/DescriptionValues.h"
#include "config/devtypes/DevTypeSession.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampImport.h"
#include "config/model/TypeTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace quintor;

using namespace devtypes;

namespace {

// Model, session and a temporary program folder that are set up once and serve all inputs of the
// process. A failed setup aborts, so that no run goes on without the lamp type files.
struct Home {
    QTemporaryDir dir;
    ProjectModel model; // silent prompts
    DevTypeSession session;

    Home() {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("Devices"))) std::abort();
        const QDir shipped(QStringLiteral(HA_SOURCE_DIR "/config/catalogue/files/Devices"));
        for (const QString& name : shipped.entryList({QStringLiteral("S5000-*.dev")}, QDir::Files))
            if (!QFile::copy(shipped.filePath(name), dir.filePath(QStringLiteral("Devices/") + name))) std::abort();
        session.programDir = dir.path();
        model.EnabledSystems = QStringLiteral("HM;FHZ;");
        LoadStateInfoList(model);
        LoadTypStrRec(model);
        RebuildTypList(model);
    }
    // Puts the project and the gateway list back to one starting state, so that lamps made from an
    // earlier input don't change the next. The Hue gateway is added first and LGW second, matching
    // the 0 and 1 passed to the two parsers.
    void Reset() {
        model.ClearProject();
        model.HdwInterfList.clear();
        addGateway(QStringLiteral("Hue"), 500);
        addGateway(QStringLiteral("LGW"), 600);
    }
    void addGateway(const QString& name, int iType) {
        auto g = std::make_unique<THdwInterface>();
        g->Name = name;
        g->IType = iType;
        g->SysID = iType == 500 ? 5000 : 5100;
        g->IPAdr = QStringLiteral("127.0.0.1");
        // After release() the unique_ptr no longer frees the gateway; the list holds the raw
        // pointer.
        model.HdwInterfList.add(name, g.release());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte, and size - 1 below would wrap around.
    if (size == 0) return 0;
    static Home home;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString text = QString::fromUtf8(bytes);
    // The remainder spreads all 256 byte values over the four readers: 5 picks the Hue lights, 7
    // the value readers.
    switch (data[0] % 4) {
    case 0:
        (void)ReadHueRegistrationReply(bytes);
        (void)ReadHueTestReply(bytes);
        break;
    case 1:
        home.Reset();
        ParseHueLights(home.model, home.session, text, 0);
        break;
    case 2:
        home.Reset();
        ParseLightifyNodes(home.model, home.session, bytes, 1);
        break;
    default:
        // Besides two ordinary paths, one has an empty middle step and one is empty altogether.
        for (const char* path : {"hdwmodule;descr", "state;on", "a;;b", ""}) {
            const QString key = QString::fromLatin1(path);
            (void)TextValue(text, key);
            (void)IntValue(text, key);
            (void)DecimalNumber(RawValue(text, key));
            (void)WholeNumber(RawValue(text, key));
        }
        break;
    }
    return 0;
}
