// The device simulators as processes for the hardware window's tests, and the
// moved peer ports: every test process picks free loopback ports for the fixed
// peer ports once and puts them into QUINTORDESK_PEER_PORTS before the window
// reads it.
#pragma once

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/qt/WaitUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <map>

#include <csignal>
#include <sys/prctl.h>

inline const std::map<int, int>& TestPeerPorts() {
    static const std::map<int, int> ports = [] {
        std::map<int, int> map;
        QStringList pairs;
        for (int standard : {2000, 2001, 2010, 3456, 8181, 80, 4000, 12000, 12001, 14000}) {
            int port = FreeLoopbackPort();
            for (const auto& [s, p] : map)
                if (p == port) port = FreeLoopbackPort();
            map[standard] = port;
            pairs << QStringLiteral("%1=%2").arg(standard).arg(port);
        }
        qputenv("QUINTORDESK_PEER_PORTS", pairs.join(u',').toUtf8());
        return map;
    }();
    return ports;
}
inline int TestPort(int standard) {
    return TestPeerPorts().at(standard);
}

// True once something accepts connections on 127.0.0.1:port (within 10 s).
inline bool WaitForListener(int port) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (LoopbackPortAnswers(port)) return true;
        QThread::msleep(20);
    }
    return false;
}

// A simulator from the program folder; ended (SIGTERM, then SIGKILL) when destroyed,
// and with the test process when that crashes: the simulator shares the test's
// output, so one left running would keep ctest waiting for the test's end.
class SimProcess {
public:
    SimProcess(const QString& program, const QStringList& arguments) {
        process_.setProgram(program.contains(u'/') ? program : QStringLiteral(HA_BIN_DIR "/") + program);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        started_ = process_.waitForStarted(10000);
    }
    ~SimProcess() { stop(); }
    bool started() const { return started_; }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    bool started_ = false;
};

// The simulator's log lines (each "<ms> <text>").
inline QStringList LogLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}


// A call of a simulator's control method over loopback; true when answered with true.
inline bool SimCall(int port, const std::string& method, const XmlRpc::XmlRpcValue& params) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port));
    client.setConnectTimeout(3000);
    client.setReplyTimeout(15000);
    XmlRpc::XmlRpcValue result;
    return client.execute(method, params, result) && !client.faultReceived() &&
           result.type() == XmlRpc::XmlRpcValueType::Boolean && result.getBool();
}
