// Temporary: the blocking forms of the registration and import calls, for the
// device and module windows that still wait for a result in place. Each runs the
// call's own form and waits for its done in a nested loop (user input held
// back); the deadline of the peer calls bounds it. The file goes once those
// windows take the results through done.

#include "config/hardware/HdwInterfacesF.h"

#include <QEventLoop>

#include <memory>
#include <optional>

namespace {

template <typename T> T Await(const std::function<void(std::function<void(T)>)>& start) {
    struct State {
        std::optional<T> value;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    start([state](T value) {
        state->value = std::move(value);
        state->loop.quit();
    });
    if (!state->value) state->loop.exec(QEventLoop::ExcludeUserInputEvents);
    return std::move(*state->value);
}

} // namespace

bool THdwInterfacesF::ConnectToPCBidCos(int port) {
    return Await<bool>([&](std::function<void(bool)> done) { ConnectToPCBidCos(port, std::move(done)); });
}

int THdwInterfacesF::BuildConnectionToInterface(const QString& name) {
    return Await<int>(
        [&](std::function<void(int)> done) { BuildConnectionToInterface(name, std::move(done)); });
}

int THdwInterfacesF::BuildConnectionToCommonInterface(const QString& interfaceId, int port) {
    return Await<int>([&](std::function<void(int)> done) {
        BuildConnectionToCommonInterface(interfaceId, port, std::move(done));
    });
}

bool THdwInterfacesF::DisConnectFromCommonInterface(int port) {
    return Await<bool>(
        [&](std::function<void(bool)> done) { DisConnectFromCommonInterface(port, std::move(done)); });
}

int THdwInterfacesF::BuildConnectionToEnoInterface(const QString& name, int mode) {
    return Await<int>(
        [&](std::function<void(int)> done) { BuildConnectionToEnoInterface(name, mode, std::move(done)); });
}

bool THdwInterfacesF::InterfaceReportValueUsage(const QString& address, const QString& valueId,
                                                const QString& name, int busNo) {
    return Await<bool>([&](std::function<void(bool)> done) {
        InterfaceReportValueUsage(address, valueId, name, busNo, std::move(done));
    });
}

int THdwInterfacesF::ReportValueUsage(const QString& address, const QString& valueId, int count,
                                      const QString& ip, int port) {
    return Await<int>([&](std::function<void(int)> done) {
        ReportValueUsage(address, valueId, count, ip, port, std::move(done));
    });
}

void THdwInterfacesF::DisconnectInterfaces() {
    Await<bool>([&](std::function<void(bool)> done) { DisconnectInterfaces([done] { done(true); }); });
}

QString THdwInterfacesF::RequestCCUDevicesPost(const QString& address) {
    return Await<QString>(
        [&](std::function<void(QString)> done) { RequestCCUDevicesPost(address, std::move(done)); });
}

QString THdwInterfacesF::GetDeviceValueIDType(const QString& address, const QString& ip, int port) {
    return Await<QString>(
        [&](std::function<void(QString)> done) { GetDeviceValueIDType(address, ip, port, std::move(done)); });
}

QString THdwInterfacesF::GetParamSet(const QString& address, const QString& ip, const QString& key,
                                     int port) {
    return Await<QString>(
        [&](std::function<void(QString)> done) { GetParamSet(address, ip, key, port, std::move(done)); });
}
