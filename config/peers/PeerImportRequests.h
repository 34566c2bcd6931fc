// The module import's requests: the central's device names over its script
// interface, and the device list, a channel's value type and parameter set
// through the library. A part of the peer floor over its core (PeerService.h),
// made by the program block; every request runs on a worker and hands its
// answer to done on this thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quintor {

class TPeerService;

// What the library's device list call gave.
enum class TDeviceListResult { Complete, BufferTooSmall, Failed };
struct TDeviceListAnswer {
    TDeviceListResult result = TDeviceListResult::Failed;
    int neededSize = 0; // BufferTooSmall: the buffer size the list needs
    QString text;       // the list, or the error text
};

class TPeerImportRequests : public QObject {
    Q_OBJECT
public:
    explicit TPeerImportRequests(TPeerService& core, QObject* parent = nullptr);

    // The central's device names over its script interface (nothing when they
    // could not be read: the caller tells the person, namesNotReadText).
    void requestCentralDeviceNames(const QString& address, std::function<void(std::optional<QString>)> done);
    static QString namesNotReadText();
    // The device list of address:port through the library with a buffer of size
    // bytes; failed with "ERROR: keine Antwort" when the deadline (three peer
    // deadlines: a long list takes a while) passed. The result is an id for
    // cancelRequest.
    quint64 requestDeviceList(const QString& address, int port, int size,
                              std::function<void(TDeviceListAnswer)> done);
    // Gives up the device list request id: its done never follows.
    void cancelRequest(quint64 id);
    // A channel's value type and parameter set (empty when not read).
    void requestValueIdType(const QString& address, const QString& ip, int port,
                            std::function<void(QString)> done);
    void requestParamSet(const QString& address, const QString& ip, const QString& key, int port,
                         std::function<void(QString)> done);

private:
    // GetParamInfo with method for the device's set on a worker; done gets the
    // reply text, or nothing when the library lacks the entry or the call failed.
    void askParamInfo(std::size_t size, std::string method, const QString& address, const QString& key,
                      const QString& ip, int port, std::function<void(std::optional<QString>)> done);

    TPeerService& core_;
};

} // namespace quintor
