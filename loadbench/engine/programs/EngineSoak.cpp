// A soak run of Dravix: signed-on clients, set requests from several callers,
// a chatty central sending device events, and a central that is down for a
// while half-way. Values count up per device. A receiver (the central, each
// client) is given a device's newest value: sets that follow each other faster
// than the output goes out merge into the later one. At the end the last set
// value of every device must have reached the central and every client, every
// client must have each device's last event value, no receiver may get an
// older value of a device after a newer one, and resident memory must have
// stayed flat, and the newest value of every device set while the central
// was down must reach it once it is back. Exit status 0 when all hold.
//
// usage: EngineSoak [--seconds N] [--objects N] [--callers N] [--clients N] [--events N]
#include "common/CommandLine.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "loadbench/engine/Deliveries.h"
#include "loadbench/engine/LoadProject.h"
#include "loadbench/engine/LoadRun.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SimulatedCentral.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;

// How long the central stays down half-way; the callers go on setting meanwhile.
constexpr auto kCentralDownTime = std::chrono::seconds(2);

struct Options {
    int seconds = 60;
    int objects = 500;
    int callers = 4;
    int clients = 8;
    int eventsPerSecond = 100;
};

bool ReadOptions(const TCommandLine& line, Options& options) {
    options.seconds = static_cast<int>(line.Number("seconds", options.seconds));
    options.objects = static_cast<int>(line.Number("objects", options.objects));
    options.callers = static_cast<int>(line.Number("callers", options.callers));
    options.clients = static_cast<int>(line.Number("clients", options.clients));
    options.eventsPerSecond = static_cast<int>(line.Number("events", options.eventsPerSecond));
    return line.Words().empty() && options.seconds >= 10 && options.objects >= 40 && options.callers > 0 &&
           options.clients > 0 && options.eventsPerSecond >= 0;
}

// The sets answered with 1, per device in order (a device has one setter), and
// per device the newest value set while the central was down.
class SetLog {
public:
    void add(int index, int value, bool centralDown) {
        std::lock_guard lock(mutex_);
        sets_[index].push_back(value);
        ++count_;
        if (centralDown) whileDown_[index] = value;
    }
    DeviceValues all() const {
        std::lock_guard lock(mutex_);
        return sets_;
    }
    std::map<int, int> whileDown() const {
        std::lock_guard lock(mutex_);
        return whileDown_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    DeviceValues sets_;
    std::map<int, int> whileDown_;
    std::size_t count_ = 0;
};

// The set values the central received, in order, read incrementally; a
// restarted central starts its call list anew.
class CentralView {
public:
    void update(const SimulatedCentral& central, const std::map<std::string, int>& indexOf) {
        const auto calls = central.calls();
        for (; seen_ < calls.size(); ++seen_) {
            const SimulatedCentral::Call& call = calls[seen_];
            if (call.method != "setValue" || call.params.size() < 3) continue;
            const XmlRpcValue& v = call.params.checkedAt(2);
            const auto found = indexOf.find(call.params.checkedAt(0).getString());
            if (found == indexOf.end() || v.type() != XmlRpc::XmlRpcValueType::Int) continue;
            received[found->second].push_back(v.getInt());
            sinceRestart[found->second].push_back(v.getInt());
        }
    }
    void restarted() {
        seen_ = 0;
        sinceRestart.clear();
    }
    DeviceValues received;     // the whole run
    DeviceValues sinceRestart; // from the current central

private:
    std::size_t seen_ = 0;
};

// The device values a client was given ("D" pushes), in order.
DeviceValues ClientValues(const RecordingClient& client) {
    DeviceValues values;
    for (const RecordingClient::Push& p : client.pushesFrom(0))
        if (p.text.size() > 1 && p.text[0] == 'D') values[p.index].push_back(std::atoi(p.text.c_str() + 1));
    return values;
}

bool Has(const DeviceValues& values, int index, int value) {
    const auto found = values.find(index);
    return found != values.end() &&
           std::find(found->second.begin(), found->second.end(), value) != found->second.end();
}

bool LastValuesArrived(const DeviceValues& sent, const DeviceValues& arrived) {
    return CountDeliveries(sent, arrived).lastMissing == 0;
}

struct Receiver {
    std::string name;
    Deliveries sets;
    Deliveries events;
    std::size_t outOfOrder = 0;
    bool hearsEvents = false;
};

// The receivers' figures: the central, then the clients.
void PrintTable(const std::vector<Receiver>& rows) {
    std::printf("\n%-10s %31s   %21s\n", "", "------------ sets -----------", "------- events ------");
    std::printf("%-10s %9s %8s %5s %6s   %8s %7s %4s   %12s\n", "receiver", "as sent", "merged", "lost",
                "last", "as sent", "merged", "last", "out of order");
    for (const Receiver& r : rows) {
        std::printf("%-10s %9zu %8zu %5zu %6zu   ", r.name.c_str(), r.sets.asSent, r.sets.merged, r.sets.lost,
                    r.sets.lastMissing);
        if (r.hearsEvents)
            std::printf("%8zu %7zu %4zu", r.events.asSent, r.events.merged, r.events.lastMissing);
        else
            std::printf("%8s %7s %4s", "-", "-", "-");
        std::printf("   %12zu\n", r.outOfOrder);
    }
    std::printf(
        "(merged: not sent itself, a later value of its device was; last: devices whose last value is "
        "missing)\n");
}

bool Passed(const Receiver& r) {
    return r.sets.lost == 0 && r.sets.lastMissing == 0 && r.events.lastMissing == 0 && r.outOfOrder == 0;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line(
        "EngineSoak", "[OPTION]...",
        "A real engine under sets, events and clients for a while, the central down half-way.",
        {{"seconds", "N", "how long (at least 10; 60)", TCommandOption::WholeNumber},
         {"objects", "N", "objects of the project (at least 40; 500)", TCommandOption::WholeNumber},
         {"callers", "N", "threads that set (4)", TCommandOption::WholeNumber},
         {"clients", "N", "signed-on clients (8)", TCommandOption::WholeNumber},
         {"events", "N", "device events per second (100)", TCommandOption::WholeNumber}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    Options options;
    if (!ReadOptions(line, options)) return line.UsageFault();
    ScratchFolder folder;
    const int port = FreeLoopbackPort();
    const std::filesystem::path file = folder.path() / "Soak.QVP";
    std::string error;
    if (!enginefile::saveEngineFile(file.string(), LoadProject(options.objects, port), {}, &error)) {
        std::fprintf(stderr, "engine file not written: %s\n", error.c_str());
        return 2;
    }
    auto central = std::make_unique<SimulatedCentral>();
    if (!central->start()) return 2;
    const int centralPort = central->port();
    LoadEngine engine;
    if (engine.startWithCentral(folder.path(), file, port, centralPort) < 0 || !engine.waitExecuting()) {
        std::fprintf(stderr, "Dravix did not come up:\n%s\n", engine.output().c_str());
        return 2;
    }

    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int c = 0; c < options.clients; ++c) {
        clients.push_back(std::make_unique<RecordingClient>());
        if (!clients.back()->start() || !SignOnClient(engine, clients.back()->port())) {
            std::fprintf(stderr, "client %d not signed on\n", c);
            return 1;
        }
    }

    // Every fourth device hears from the central only; the callers set the
    // others but one, the marker that the run itself sets.
    std::vector<int> devices, reporting;
    for (int index : DeviceObjects(options.objects))
        (index % 4 == 3 ? reporting : devices).push_back(index);
    std::map<std::string, int> indexOf;
    for (int index : devices)
        indexOf[DeviceAddress(index)] = index;
    const int marker = devices.back();
    devices.pop_back();
    std::string interfaceId;
    for (int waited = 0; waited < 10000 && interfaceId.empty(); waited += 20) {
        interfaceId = central->registration().second;
        if (interfaceId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (interfaceId.empty()) {
        std::fprintf(stderr, "the engine did not register with the central\n");
        return 1;
    }

    SetLog sets;
    std::atomic<bool> stop{false}, pause{false}, centralDown{false};
    std::atomic<int> working{0};
    std::atomic<long> refused{0};
    std::vector<std::thread> callers;
    for (int k = 0; k < options.callers; ++k)
        callers.emplace_back([&, k] {
            std::mt19937 random(static_cast<unsigned>(k + 1));
            std::uniform_int_distribution<int> wait(2, 30);
            // Each caller owns its devices, so a device's values come from one
            // counter and one caller in order.
            std::vector<int> own;
            for (std::size_t i = static_cast<std::size_t>(k); i < devices.size();
                 i += static_cast<std::size_t>(options.callers))
                own.push_back(devices[i]);
            if (own.empty()) return;
            std::map<int, int> next;
            std::size_t at = 0;
            while (!stop) {
                if (pause) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                ++working;
                if (!pause) {
                    const int index = own[at++ % own.size()];
                    const int value = ++next[index];
                    if (engine.set(ObjectName(index) + "=" + std::to_string(value)))
                        sets.add(index, value, centralDown);
                    else
                        ++refused;
                }
                --working;
                std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
            }
        });
    // Holds the callers and waits until none is inside a set.
    auto holdCallers = [&] {
        pause = true;
        while (working.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    // The chatty central: "event" calls to the engine's callback port, values
    // counting up per device.
    DeviceValues events; // written by the event thread until it is joined
    std::atomic<long> eventFaults{0}, eventsSent{0};
    std::thread eventThread([&] {
        if (options.eventsPerSecond == 0) return;
        const auto period = std::chrono::microseconds(1000000 / options.eventsPerSecond);
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
        std::size_t at = 0;
        auto next = Clock::now();
        while (!stop) {
            if (centralDown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                next = Clock::now();
                continue;
            }
            const int index = reporting[at++ % reporting.size()];
            std::vector<int>& sent = events[index];
            const int value = sent.empty() ? 1 : sent.back() + 1;
            XmlRpcValue params, result;
            params[0] = interfaceId;
            params[1] = DeviceAddress(index);
            params[2] = kDatapoint;
            params[3] = value;
            if (client.execute("event", params, result) && !client.faultReceived())
                sent.push_back(value);
            else
                ++eventFaults;
            ++eventsSent;
            next += period;
            std::this_thread::sleep_until(next);
        }
    });

    // Waits until the central (and the clients, when given the events) have
    // the last value of every device set so far.
    CentralView atCentral;
    auto settle = [&](const DeviceValues* eventsToClients, int limitMs) {
        for (int waited = 0; waited < limitMs; waited += 50) {
            atCentral.update(*central, indexOf);
            const DeviceValues wanted = sets.all();
            bool complete = LastValuesArrived(wanted, atCentral.received);
            for (std::size_t c = 0; complete && eventsToClients && c < clients.size(); ++c) {
                const DeviceValues got = ClientValues(*clients[c]);
                complete = LastValuesArrived(wanted, got) && LastValuesArrived(*eventsToClients, got);
            }
            if (complete) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };

    auto endRun = [&] {
        stop = true;
        for (auto& t : callers)
            t.join();
        eventThread.join();
    };

    std::vector<long> resident;
    const auto started = Clock::now();
    bool restartedCentral = false, markerSeen = false;
    double downSeconds = 0;
    std::size_t downDevices = 0, downSets = 0, downArrived = 0;
    while (Clock::now() - started < std::chrono::seconds(options.seconds)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        resident.push_back(ResidentKb(engine.pid()));
        if (restartedCentral || Clock::now() - started < std::chrono::seconds(options.seconds / 2)) continue;
        restartedCentral = true;
        holdCallers();
        if (!settle(nullptr, 15000)) std::fprintf(stderr, "sets before the restart still missing\n");
        const std::size_t setsBefore = sets.count();
        central.reset();
        centralDown = true;
        const auto downAt = Clock::now();
        pause = false;
        std::this_thread::sleep_for(kCentralDownTime);
        holdCallers();
        central = std::make_unique<SimulatedCentral>();
        if (!central->start(centralPort)) {
            std::fprintf(stderr, "the central did not restart on port %d\n", centralPort);
            endRun();
            return 1;
        }
        downSeconds = std::chrono::duration<double>(Clock::now() - downAt).count();
        downSets = sets.count() - setsBefore;
        atCentral.restarted();
        centralDown = false;
        // The marker's set is queued behind every set made before it: once it
        // is at the central, the sets made while it was down have had their turn.
        const int markerValue = 1;
        if (engine.set(ObjectName(marker) + "=" + std::to_string(markerValue)))
            sets.add(marker, markerValue, false);
        else
            ++refused;
        for (int waited = 0; waited < 20000 && !markerSeen; waited += 20) {
            atCentral.update(*central, indexOf);
            markerSeen = Has(atCentral.sinceRestart, marker, markerValue);
            if (!markerSeen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The engine held the calls the central did not answer and sends them
        // once it answers again: wait for the newest value of every device
        // set while it was down.
        const std::map<int, int> newestWhileDown = sets.whileDown();
        downDevices = newestWhileDown.size();
        for (int waited = 0;; waited += 20) {
            atCentral.update(*central, indexOf);
            downArrived = 0;
            for (const auto& [index, value] : newestWhileDown)
                downArrived += Has(atCentral.sinceRestart, index, value);
            if (downArrived == downDevices || waited >= 10000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::fprintf(stderr, "central restarted\n");
        pause = false;
    }
    endRun();
    const bool settled = settle(&events, 20000);
    atCentral.update(*central, indexOf);

    const DeviceValues wanted = sets.all();
    std::vector<Receiver> rows;
    rows.push_back(
        {"central", CountDeliveries(wanted, atCentral.received), {}, OutOfOrder(atCentral.received)});
    for (std::size_t c = 0; c < clients.size(); ++c) {
        const DeviceValues got = ClientValues(*clients[c]);
        rows.push_back({"client " + std::to_string(c + 1), CountDeliveries(wanted, got),
                        CountDeliveries(events, got), OutOfOrder(got), true});
    }
    // The devices whose last set value the central does not have, with the newest value it has.
    int listed = 0;
    for (const auto& [index, values] : wanted) {
        if (Has(atCentral.received, index, values.back()) || ++listed > 20) continue;
        const auto found = atCentral.received.find(index);
        std::printf(
            "last value not at the central: %s=%d (newest there: %s)\n", ObjectName(index).c_str(),
            values.back(),
            found == atCentral.received.end() || found->second.empty()
                ? "none"
                : std::to_string(*std::max_element(found->second.begin(), found->second.end())).c_str());
    }
    const long warm = resident.size() > 5 ? resident[resident.size() / 5] : resident.front();
    const long last = resident.back();
    long highest = 0;
    for (long kb : resident)
        highest = std::max(highest, kb);
    const bool flat = last <= warm + warm / 10 + 1024;
    const int status = engine.stop();

    std::printf("\nsoak: %d s, %d objects, %d callers, %d clients, central down half-way: %s\n",
                options.seconds, options.objects, options.callers, options.clients,
                restartedCentral ? "yes" : "no");
    std::printf("sets answered 1: %zu, refused: %ld\n", sets.count(), refused.load());
    std::printf("events sent: %ld, faults: %ld\n", eventsSent.load(), eventFaults.load());
    PrintTable(rows);
    if (!settled) std::printf("(the last values were still missing 20 s after the run)\n");
    if (restartedCentral)
        std::printf(
            "\ncentral down for %.1f s: %zu sets on %zu devices meanwhile; the newest of each reached it "
            "once it was back for %zu devices%s (unanswered device calls are held and sent when it "
            "answers again)\n",
            downSeconds, downSets, downDevices, downArrived,
            markerSeen ? "" : " (the marker set after the restart did not arrive)");
    std::printf("resident memory: %.1f MB after warm-up, %.1f MB at the end, %.1f MB at most: %s\n",
                static_cast<double>(warm) / 1024.0, static_cast<double>(last) / 1024.0,
                static_cast<double>(highest) / 1024.0, flat ? "flat" : "GROWING");
    std::printf("engine exit status: %d\n", status);
    bool ok = refused == 0 && flat && !wanted.empty() && eventFaults == 0 &&
              (!restartedCentral || (markerSeen && downArrived == downDevices));
    for (const Receiver& r : rows)
        ok = ok && Passed(r);
    std::printf("%s\n", ok ? "PASSED" : "FAILED");
    // An orderly quit ends with its own status; only a failed run or another
    // end shows what the engine said.
    if (!ok || status != LoadEngine::kQuitStatus)
        std::fprintf(stderr, "engine output:\n%s\n", engine.output().c_str());
    return ok ? 0 : 1;
}
