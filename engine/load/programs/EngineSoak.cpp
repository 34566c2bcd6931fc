// A soak run of Dravix: signed-on clients, set requests from several callers,
// a chatty central sending device events, and a central that restarts
// half-way. At the end every set value must have reached the central and
// every client, every client must show the last event value of each device,
// and resident memory must have stayed flat. Exit status 0 when all hold.
//
// usage: EngineSoak [--seconds N] [--objects N] [--callers N] [--clients N] [--events N]
#include "engine/load/LoadProject.h"
#include "engine/load/LoadRun.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/SimulatedCentral.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;

struct Options {
    int seconds = 60;
    int objects = 500;
    int callers = 4;
    int clients = 8;
    int eventsPerSecond = 100;
};

// Reads name/value pairs. An unknown name fails at once, and a value that is not a number becomes
// 0 through atoi, which the lower limits below reject for all options but --events, where 0 means
// no events.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--seconds")
            options.seconds = value;
        else if (name == "--objects")
            options.objects = value;
        else if (name == "--callers")
            options.callers = value;
        else if (name == "--clients")
            options.clients = value;
        else if (name == "--events")
            options.eventsPerSecond = value;
        else
            return false;
    }
    // The program name plus whole pairs makes argc odd: "--seconds 30" gives 3. A name left
    // without its value makes it even and is refused here, since the loop stops before it.
    return argc % 2 == 1 && options.seconds >= 10 && options.objects >= 40 && options.callers > 0 &&
           options.clients > 0 && options.eventsPerSecond >= 0;
}

// The set requests of the run: object index and value, values counting up per object.
class SetLog {
public:
    // Called by the caller threads after the engine accepted a set, while the main thread reads
    // through all(); the mutex covers both.
    void add(int index, int value) {
        std::lock_guard lock(mutex_);
        sets_.insert({index, value});
    }
    // Hands out a copy, so the main thread can compare at length without holding up the callers.
    std::set<std::pair<int, int>> all() const {
        std::lock_guard lock(mutex_);
        return sets_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::pair<int, int>> sets_;
};

// What the central has received of the sets, read incrementally.
class CentralView {
public:
    // Takes over only the calls that came since the last update; seen_ is the position in the
    // central's call list up to which they are already in received.
    void update(const SimulatedCentral& central, const std::map<std::string, int>& indexOf) {
        const auto calls = central.calls();
        for (; seen_ < calls.size(); ++seen_) {
            const SimulatedCentral::Call& call = calls[seen_];
            // A usable call has the device address at 0 and the value at 2; shorter calls and
            // other methods are passed over.
            if (call.method != "setValue" || call.params.size() < 3) continue;
            const XmlRpcValue& v = call.params.checkedAt(2);
            const auto found = indexOf.find(call.params.checkedAt(0).getString());
            // Addresses outside indexOf, such as those of the event-only devices, and values that
            // are not integers do not count as sets.
            if (found != indexOf.end() && v.type() == XmlRpc::XmlRpcValueType::Int)
                received.insert({found->second, v.getInt()});
        }
    }
    // A restarted central starts its call list anew.
    void restarted() { seen_ = 0; }
    // Grows over the whole run: restarted() resets the read position only, so pairs from before
    // the restart stay.
    std::set<std::pair<int, int>> received;

private:
    std::size_t seen_ = 0;
};

// Counts the pairs of wanted that got lacks; extra pairs in got do not matter. Wanted (4,1) and
// (4,2) against got (4,2) and (4,3) gives 1.
std::size_t Missing(const std::set<std::pair<int, int>>& wanted, const std::set<std::pair<int, int>>& got) {
    std::size_t missing = 0;
    for (const auto& s : wanted)
        missing += got.count(s) == 0;
    return missing;
}

// The last value each client was given per object.
std::map<int, int> LastClientValues(const RecordingClient& client) {
    std::map<int, int> last;
    // Goes through the pushes in recorded order, so a later one overwrites an earlier one of the
    // same object. The text "D17" counts as 17; a text that is only "D" or starts otherwise is
    // ignored.
    for (const RecordingClient::Push& p : client.pushesFrom(0))
        if (p.text.size() > 1 && p.text[0] == 'D') last[p.index] = std::atoi(p.text.c_str() + 1);
    return last;
}

// Every value the client was ever given, unlike LastClientValues: a set counts as delivered even
// if a later value has replaced it.
std::set<std::pair<int, int>> ClientValues(const RecordingClient& client) {
    std::set<std::pair<int, int>> values;
    for (const RecordingClient::Push& p : client.pushesFrom(0))
        if (p.text.size() > 1 && p.text[0] == 'D') values.insert({p.index, std::atoi(p.text.c_str() + 1)});
    return values;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Exit status 2 stands for a run that could not be set up, 1 for one that started and failed.
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--seconds N>=10] [--objects N>=40] [--callers N] [--clients N] [--events N]\n",
                     argv[0]);
        return 2;
    }
    ScratchFolder folder;
    const int port = FreePort();
    const std::filesystem::path file = folder.path() / "Soak.QVP";
    std::string error;
    if (!enginefile::saveEngineFile(file.string(), LoadProject(options.objects, port), {}, &error)) {
        std::fprintf(stderr, "engine file not written: %s\n", error.c_str());
        return 2;
    }
    // Held by pointer because the restart below destroys this central and builds another in its
    // place.
    auto central = std::make_unique<SimulatedCentral>();
    if (!central->start()) return 2;
    // The engine is told this port once, at its start, so the central after the restart has to
    // listen on the same one.
    const int centralPort = central->port();
    EngineChild engine;
    if (engine.start(folder.path(), file, port, centralPort) < 0 || !engine.waitExecuting()) {
        std::fprintf(stderr, "Dravix did not come up:\n%s\n", engine.output().c_str());
        return 2;
    }

    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int c = 0; c < options.clients; ++c) {
        clients.push_back(std::make_unique<RecordingClient>());
        XmlRpcValue params;
        params[0] = 1001;
        params[1] = "127.0.0.1;" + std::to_string(clients.back()->start() ? clients.back()->port() : 0) + ";V";
        const XmlRpcValue answer = engine.call("comdravix", params);
        // A client is signed on only if the answer is an array with exactly one string that
        // contains "@USR:"; any other answer ends the run, as later counts expect every client to
        // receive pushes.
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1 ||
            answer.checkedAt(0).type() != XmlRpc::XmlRpcValueType::String ||
            answer.checkedAt(0).getString().find("@USR:") == std::string::npos) {
            std::fprintf(stderr, "client %d not signed on: %s\n", c, answer.writeXml().c_str());
            return 1;
        }
    }

    // Every fourth device hears from the central only; the callers set the others.
    std::vector<int> devices, reporting;
    // Indexes 3, 7, 11 and so on go to reporting, the rest to devices. Keeping the groups apart
    // means each device's values come from one source, so its last event value cannot be
    // overwritten by a set.
    for (int index : DeviceObjects(options.objects))
        (index % 4 == 3 ? reporting : devices).push_back(index);
    // Holds the devices the callers set, and is not changed once the threads run.
    std::map<std::string, int> indexOf;
    for (int index : devices)
        indexOf[DeviceAddress(index)] = index;
    std::string interfaceId;
    // Gives the engine up to 10 s, in steps of 20 ms, to register. The id is needed before the
    // event thread starts, as each event carries it as its first parameter.
    for (int waited = 0; waited < 10000 && interfaceId.empty(); waited += 20) {
        interfaceId = central->registration().second;
        if (interfaceId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (interfaceId.empty()) {
        std::fprintf(stderr, "the engine did not register with the central\n");
        return 1;
    }

    SetLog sets;
    // pause and working together stop the callers for the restart: the main thread raises pause
    // and then waits for working to fall to 0. stop ends the callers and the event thread.
    std::atomic<bool> stop{false}, pause{false};
    std::atomic<int> working{0};
    std::atomic<long> refused{0};
    std::vector<std::thread> callers;
    for (int k = 0; k < options.callers; ++k)
        callers.emplace_back([&, k] {
            // A fixed seed per caller gives it the same sequence of waits in each run.
            std::mt19937 random(static_cast<unsigned>(k + 1));
            std::uniform_int_distribution<int> wait(2, 30);
            // Each caller owns its devices, so a device's values come from one
            // counter and one caller in order.
            std::vector<int> own;
            // Deals the devices out in turn: with 4 callers, caller 1 gets devices[1], devices[5],
            // devices[9] and so on.
            for (std::size_t i = static_cast<std::size_t>(k); i < devices.size();
                 i += static_cast<std::size_t>(options.callers))
                own.push_back(devices[i]);
            // With more callers than devices some own none, and the modulo by own.size() below
            // would divide by zero.
            if (own.empty()) return;
            std::map<int, int> next;
            std::size_t at = 0;
            while (!stop) {
                if (pause) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                // working goes up before pause is looked at again. A caller that slipped past the
                // first check is then either seen by the main thread's wait or sees pause itself;
                // with the two steps swapped, a set could still go out while the central is being
                // replaced.
                ++working;
                if (!pause) {
                    const int index = own[at++ % own.size()];
                    // The counter moves on even when the engine refuses the set, so a refused
                    // value is never used again and is missing from the log.
                    const int value = ++next[index];
                    if (engine.set(ObjectName(index) + "=" + std::to_string(value)))
                        sets.add(index, value);
                    else
                        ++refused;
                }
                // Lowered only after the set is logged, so once working is 0 the log holds every
                // accepted set.
                --working;
                std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
            }
        });

    // The chatty central: "event" calls to the engine's callback port, values
    // counting up per device.
    std::map<int, int> lastEvent; // written by the event thread until it is joined
    std::atomic<long> eventFaults{0}, eventsSent{0};
    // Sends events one at a time in turn over the reporting devices. It leaves at once for a rate
    // of 0, which would otherwise divide by zero in the period; 100 events per second give a
    // period of 10000 microseconds.
    std::thread events([&] {
        if (options.eventsPerSecond == 0) return;
        const auto period = std::chrono::microseconds(1000000 / options.eventsPerSecond);
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
        std::size_t at = 0;
        auto next = Clock::now();
        while (!stop) {
            if (pause) { // the central is down
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Moves the schedule along during the pause; otherwise all the events missed
                // meanwhile would go out in one burst afterwards.
                next = Clock::now();
                continue;
            }
            const int index = reporting[at++ % reporting.size()];
            // The new value is kept only when the call succeeds. If the last one was 7 and sending
            // 8 fails, 8 is sent again at the device's next turn.
            const int value = lastEvent[index] + 1;
            XmlRpcValue params, result;
            params[0] = interfaceId;
            params[1] = DeviceAddress(index);
            params[2] = kDatapoint;
            params[3] = value;
            if (client.execute("event", params, result) && !client.faultReceived())
                lastEvent[index] = value;
            else
                ++eventFaults;
            ++eventsSent;
            // The next time is counted from the planned one, not from the end of the call, so a
            // slow call does not lower the average rate.
            next += period;
            std::this_thread::sleep_until(next);
        }
    });

    // Waits until the central (and the clients, when asked) have every set made so far.
    CentralView atCentral;
    // Only the main thread calls this, and it is also the one that replaces central, so central
    // and atCentral need no lock. The limit counts the sleeps alone; the time spent comparing
    // comes on top.
    auto settle = [&](bool withClients, int limitMs) {
        for (int waited = 0; waited < limitMs; waited += 50) {
            atCentral.update(*central, indexOf);
            const auto wanted = sets.all();
            bool complete = Missing(wanted, atCentral.received) == 0;
            // Stops at the first client that lacks a set, as one is enough for another round.
            for (std::size_t c = 0; complete && withClients && c < clients.size(); ++c)
                complete = Missing(wanted, ClientValues(*clients[c])) == 0;
            if (complete) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };

    std::vector<long> resident;
    const auto started = Clock::now();
    bool restartedCentral = false;
    std::set<std::pair<int, int>> beforeRestart;
    while (Clock::now() - started < std::chrono::seconds(options.seconds)) {
        // Sleeping first and running for at least 10 s ensures that resident has a sample when
        // front() and back() are read below.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        resident.push_back(ResidentKb(engine.pid()));
        // Happens once, after half the time rounded down to whole seconds. The time the restart
        // takes counts towards the run.
        if (!restartedCentral && Clock::now() - started >= std::chrono::seconds(options.seconds / 2)) {
            restartedCentral = true;
            pause = true;
            while (working.load() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Sets still on their way to the old central should arrive before it goes. A timeout
            // is only reported here; the counts at the end decide.
            if (!settle(false, 15000)) std::fprintf(stderr, "sets before the restart still missing\n");
            beforeRestart = atCentral.received;
            // The old central has to be gone before the new one starts, because both use the same
            // port.
            central.reset();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            central = std::make_unique<SimulatedCentral>();
            if (!central->start(centralPort)) {
                std::fprintf(stderr, "the central did not restart on port %d\n", centralPort);
                return 1;
            }
            // Must come before the next update: with the old position, the first calls in the new
            // list would be skipped.
            atCentral.restarted();
            std::fprintf(stderr, "central restarted\n");
            pause = false;
        }
    }
    // The callers are joined before settle, so the log it waits for no longer grows. Joining the
    // event thread lets lastEvent be read without a lock.
    stop = true;
    for (auto& t : callers)
        t.join();
    events.join();
    const bool settled = settle(true, 20000);
    std::size_t staleEventValues = 0;
    // Clients may still be receiving pushes, so the count starts afresh each round for up to 10 s
    // until it is 0.
    for (int waited = 0; waited < 10000; waited += 50) {
        staleEventValues = 0;
        for (const auto& client : clients) {
            const std::map<int, int> last = LastClientValues(*client);
            for (const auto& [index, value] : lastEvent) {
                const auto found = last.find(index);
                // Counts one for each pair of client and device where the client has no value or
                // another one than the last event's. Event values skipped on the way do not count.
                staleEventValues += found == last.end() || found->second != value;
            }
        }
        if (staleEventValues == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    atCentral.update(*central, indexOf);
    atCentral.received.insert(beforeRestart.begin(), beforeRestart.end());

    const auto wanted = sets.all();
    const std::size_t missingAtCentral = Missing(wanted, atCentral.received);
    // Devices whose last set value the central never got (a skipped earlier value
    // with a later one there is counted above as well).
    std::map<int, int> lastSet;
    // Values count up from 1, so the 0 of a new map entry never wins.
    for (const auto& w : wanted)
        lastSet[w.first] = std::max(lastSet[w.first], w.second);
    std::size_t lastMissing = 0;
    for (const auto& [index, value] : lastSet)
        lastMissing += atCentral.received.count({index, value}) == 0;
    // The first sets the central never got, with how many later values of the same device it got.
    int listed = 0;
    for (const auto& w : wanted) {
        // listed rises only for missing sets, and from the 21st on they are no longer printed.
        if (atCentral.received.count(w) != 0 || ++listed > 20) continue;
        int later = 0;
        // Tells a value that was overtaken by a newer one from a device whose sets stopped
        // arriving.
        for (const auto& r : atCentral.received)
            later += r.first == w.first && r.second > w.second;
        std::printf("not at the central: %s=%d (later values of it there: %d)\n", ObjectName(w.first).c_str(),
                    w.second, later);
    }
    // Summed over the clients: one set that 8 clients lack counts 8.
    std::size_t missingAtClients = 0;
    for (const auto& client : clients)
        missingAtClients += Missing(wanted, ClientValues(*client));
    // The sample a fifth of the way in serves as the level after warm-up: of 60 samples, number 12
    // counted from 0.
    const long warm = resident.size() > 5 ? resident[resident.size() / 5] : resident.front();
    const long last = resident.back();
    long highest = 0;
    for (long kb : resident)
        highest = std::max(highest, kb);
    // Allows a tenth plus 1024 KB over the warm level: from 102400 KB up to 113664 KB. Only the
    // last sample is judged; the highest is just printed.
    const bool flat = last <= warm + warm / 10 + 1024;
    const int status = engine.stop();

    std::printf("\nsoak: %d s, %d objects, %d callers, %d clients, central restarted: %s\n", options.seconds,
                options.objects, options.callers, options.clients, restartedCentral ? "yes" : "no");
    std::printf("sets answered 1: %zu, refused: %ld\n", wanted.size(), refused.load());
    std::printf("events sent: %ld, faults: %ld; clients without a device's last event value: %zu\n",
                eventsSent.load(), eventFaults.load(), staleEventValues);
    std::printf("missing at the central: %zu, missing at the clients: %zu (of %zu each)%s\n", missingAtCentral,
                missingAtClients, wanted.size(), settled ? "" : " after 20 s");
    std::printf("devices whose last set value is not at the central: %zu\n", lastMissing);
    std::printf("resident memory: %.1f MB after warm-up, %.1f MB at the end, %.1f MB at most: %s\n",
                static_cast<double>(warm) / 1024.0, static_cast<double>(last) / 1024.0,
                static_cast<double>(highest) / 1024.0, flat ? "flat" : "GROWING");
    std::printf("engine exit status: %d\n", status);
    // A run without a single accepted set fails too, since its missing counts would be 0 for want
    // of anything to compare.
    const bool ok = missingAtCentral == 0 && missingAtClients == 0 && refused == 0 && flat && !wanted.empty() &&
                    eventFaults == 0 && staleEventValues == 0;
    std::printf("%s\n", ok ? "PASSED" : "FAILED");
    return ok ? 0 : 1;
}
