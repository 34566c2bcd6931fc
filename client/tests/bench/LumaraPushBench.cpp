// Lumara under pushed values: a view of 200 objects (100 numbers in
// gauges, 100 lamps with state pictures) open offscreen, signed on to a real
// Dravix, while another program sets values from outside at a fixed rate.
// For each rate: the time from a set to the paint of its value in the view
// (median, 90th percentile), how many values were painted, and Lumara's share
// of a core (this process without the setting thread). With --slow-client, a
// second client is signed on that accepts and never answers.
//
// usage: LumaraPushBench [--rates 0,20,100,500] [--seconds N] [--slow-client] [--grab FILE]
#include "client/model/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "common/EngineFileBuilder.h"
#include "common/qt/SettingsStore.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "controls/BarGauge.h"
#include "controls/ImageWidget.h"
#include "controls/pictures/PictureCache.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/TestProject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumara;

namespace {

using Clock = std::chrono::steady_clock;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Measures how a complete client copes with values that change at the engine. main writes an
// engine file, starts an engine on it, signs the main window on, opens the view and calls Run once
// per rate. In Run a setter thread sends values by XML-RPC while the window thread handles events,
// so client and setter share one process and the setter's CPU time has to be subtracted. Tracker
// joins both ends: the setter notes a time under a sequence number, and the paint of a gauge
// showing that number looks it up.
constexpr int kNumbers = 100;
constexpr int kLamps = 100;
// 20 columns of 10 rows, 40 x 54 each: every control inside the offscreen screen.
constexpr int kColumns = 20;

struct Options {
    std::vector<int> rates = {20, 100, 500};
    int seconds = 10;
    bool slowClient = false;
    std::string grab; // a picture of the view after the runs
};

// An unknown option, or one whose value is missing, gives false and main prints the usage. Texts
// that are not numbers become 0 through atoi: as a rate that means an idle run, as seconds it
// fails the check at the end.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--slow-client") {
            options.slowClient = true;
        } else if (name == "--grab" && i + 1 < argc) {
            options.grab = argv[++i];
        } else if (name == "--seconds" && i + 1 < argc) {
            options.seconds = std::atoi(argv[++i]);
        } else if (name == "--rates" && i + 1 < argc) {
            // Given rates replace the defaults instead of adding to them: 0,20 leaves two runs.
            options.rates.clear();
            std::istringstream in(argv[++i]);
            std::string item;
            while (std::getline(in, item, ','))
                options.rates.push_back(std::atoi(item.c_str()));
        } else {
            return false;
        }
    }
    return options.seconds > 0 && !options.rates.empty();
}

// User and system time of all threads together, including threads that have ended, which is why
// the setter's part can still be taken off after it was joined.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the calling thread's own clock, so the setter has to call it itself, at its start and at
// its end.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of each thread of this process by thread id, with its name.
std::map<int, std::pair<std::string, double>> ThreadCpu() {
    std::map<int, std::pair<std::string, double>> threads;
    // The kernel counts these times in ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        // A thread name may itself contain blanks and parentheses, so it runs from the first
        // opening to the last closing one. Splitting the whole line at blanks would shift the
        // fields behind it.
        const std::size_t open = line.find('('), close = line.rfind(')');
        // A thread that ends between the listing and the reading leaves an empty line and is left
        // out.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        // The text begins behind the name, at field 3 of the stat line; user time is field 14 and
        // system time field 15.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atof(field.c_str());
            if (i == 15) stime = std::atof(field.c_str());
        }
        threads[std::atoi(entry.path().filename().c_str())] = {line.substr(open + 1, close - open - 1),
                                                               (utime + stime) / tick};
    }
    return threads;
}

// Picks the nearest rank from a sorted copy: for ten values and q = 0.9, 0.9 * 9 + 0.5 = 8.6 gives
// index 8, the ninth value. Without values the result is -1, which no latency can be.
double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// The type of the last argument chooses between this text form and the integer form below. main
// calls both before it makes the main window, and flush writes the value out at once.
void Setting(const QString& key, const QString& name, const QString& value) {
    auto k = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\") + key, SettingsRoot::CurrentUser, true);
    k->writeText(name, value);
    k->flush();
}

void Setting(const QString& key, const QString& name, int value) {
    auto k = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\") + key, SettingsRoot::CurrentUser, true);
    k->writeInteger(name, value);
    k->flush();
}

// The view "Haus": numbers "W000".. as gauges, lamps "L000".. as state pictures.
enginefile::Project BenchHome(int port) {
    testproject::Home home;
    home.Loopback(port);
    enginefile::Project& p = home.project;
    p.config.version = "1;Messhaus;01.02.2020;x;4.1-7";
    // Number 25 falls in column 5 of row 1, at 195 and 59. The last one, 199, ends at 763 across
    // and 541 down, within the 790 x 590 of the view.
    auto place = [](int i) {
        return "Haus;A;" + std::to_string(5 + (i % kColumns) * 38) + ";" + std::to_string(5 + (i / kColumns) * 54) +
               ";36;50";
    };
    // The numbers are added before the lamps because Run addresses objects by position: 0 to 99
    // are numbers, lamps start at kNumbers. An object added ahead of them would shift every set to
    // the wrong one.
    for (int i = 0; i < kNumbers; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "W%03d", i);
        const int at = home.Add(name, 'N', enginefile::ValueType::Int, "0");
        p.objects[at].places = {place(i)};
        p.objects[at].visuals = {"A;P"};
        p.objects[at].history = false;
        p.objects[at].visible = true;
    }
    for (int i = 0; i < kLamps; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "L%03d", i);
        const int at = home.Add(name, 'S', enginefile::ValueType::ListItem, "0");
        p.objects[at].listText = "L;1Z:aus;2Z:an;";
        p.objects[at].max = 2;
        p.objects[at].places = {place(kNumbers + i)};
        // The two picture names match the aus.png and an.png that main writes, each with a letter
        // P in front.
        p.objects[at].visuals = {"A;I;0;UF=3;SI=1B:Paus.png~2B:Pan.png~"};
        p.objects[at].history = false;
        p.objects[at].visible = true;
    }
    p.views = {"Haus;0;0;790;590;;16777215"};
    return p;
}

// Runs the event loop for ms (a loop of the bench, beside no window's own).
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the setter thread calls the returned quit: no
// timer of the bench's own wakes the window thread meanwhile (its wakes would
// count as the client's).
class EventsUntilQuit {
public:
    void run() { loop_.exec(); }
    // From any thread; before or during run.
    void quit() {
        // Queued, so the request waits in the event queue of the loop's thread. A quit that
        // arrives before run has started is therefore still handled; a direct call at that point
        // would have no effect on the later exec.
        QMetaObject::invokeMethod(&loop_, [this] { loop_.quit(); }, Qt::QueuedConnection);
    }

private:
    QEventLoop loop_;
};

// Polls, so it serves the steps before the measuring, where its wake-ups do no harm. The condition
// is tested before the clock, so one already met succeeds even with a limit of 0.
bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The sets of one run and the paints of their values; a value is a set's
// sequence number, unique over the run.
class Tracker : public QObject {
public:
    // Called on the setter thread before the request goes out, so that a very quick paint still
    // finds its entry.
    void sent(int value, Clock::time_point at) {
        std::lock_guard lock(mutex_);
        sent_[value] = at;
    }
    // Reads without the lock: the latencies are added by the event filter on the window thread,
    // and Run asks for them on that same thread.
    int painted() const { return static_cast<int>(latenciesMs_.size()); }
    std::vector<double> latencies() const { return latenciesMs_; }
    void reset() {
        std::lock_guard lock(mutex_);
        sent_.clear();
        latenciesMs_.clear();
        seen_.clear();
    }

protected:
    // Sees the paint event before the gauge handles it, so the time taken is that of the paint's
    // beginning. It returns false in all cases, since true would swallow the event and the gauge
    // would stay unpainted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const auto* gauge = dynamic_cast<BarGauge*>(watched);
        if (!gauge) return false;
        const int value = static_cast<int>(gauge->value());
        // The gauges start at 0, and sequence numbers start at 1000, so such a paint belongs to no
        // set.
        if (value <= 0) return false;
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        const auto it = sent_.find(value);
        // A value counts at its first paint; later repaints of the same value are passed over. One
        // that is replaced by a newer value before it is painted never counts, which shows as
        // fewer painted values than number sets.
        if (it == sent_.end() || seen_.count(value)) return false;
        seen_[value] = true;
        latenciesMs_.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
        return false;
    }

private:
    std::mutex mutex_;
    std::map<int, Clock::time_point> sent_;
    std::map<int, bool> seen_;
    std::vector<double> latenciesMs_;
};

// The -1 entries mean not measured, as for the latencies of an idle run.
struct RunFigures {
    int rate = 0;
    int sets = 0;
    int numberSets = 0;
    int painted = 0;
    double medianMs = -1;
    double p90Ms = -1;
    double corePercent = -1;
    long decodes = 0;
    std::string threads; // the busiest threads' shares of a core
};

// Sets at `rate` a second (none for 0) for `seconds`, alternating a number (its value: the
// set's sequence number from `first`) and a lamp (on and off in turn).
RunFigures Run(int port, int rate, int seconds, int first, Tracker& tracker) {
    RunFigures figures;
    figures.rate = rate;
    EventsUntilQuit events;
    std::atomic<int> sets{0}, numberSets{0};
    double setterCpu = 0;
    // Both CPU readings come before the thread is started, so that its whole time lies within the
    // span it is later subtracted from.
    const double cpuBefore = ProcessCpuSeconds();
    const auto threadsBefore = ThreadCpu();
    std::atomic<int> setterTid{0};
    const long decodesBefore = PictureDecodes();
    const Clock::time_point started = Clock::now();
    std::thread setter([&] {
        const double cpuStart = ThreadCpuSeconds();
        // Published so that the list of threads further down can leave the setter out.
        setterTid = static_cast<int>(gettid());
        XmlRpc::XmlRpcClient engine("127.0.0.1:" + std::to_string(port));
        // Rate 0: no sets for the run's time (the idle client).
        if (rate <= 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // The max avoids a division by zero at rate 0, where total is 0 and the loop does not run.
        // At 500 a second the step is 2 ms.
        const auto step = std::chrono::nanoseconds(1000000000LL / std::max(rate, 1));
        Clock::time_point next = Clock::now();
        const int total = rate * seconds;
        for (int i = 0; i < total; ++i) {
            // Sleeps until a planned time instead of for a span, so a slow call does not lower the
            // rate: the sets that fell behind follow without a pause.
            std::this_thread::sleep_until(next);
            next += step;
            XmlRpcValue answer;
            // Lamp sets use up numbers too. With first at 1000 the gauges receive 1000, 1002, 1004
            // and so on.
            const int n = first + i;
            if (i % 2 == 0) {
                const int object = (i / 2) % kNumbers;
                tracker.sent(n, Clock::now());
                engine.execute("setobjvalidx", Params({5, object, std::to_string(n)}), answer);
                ++numberSets;
            } else {
                const int lamp = (i / 2) % kLamps;
                // The state changes after each full round of lamps: i = 199 writes 0 to lamp 99,
                // and i = 201 writes 1 to lamp 0.
                const int state = (i / 2 / kLamps) % 2;
                engine.execute("setobjvalidx", Params({5, kNumbers + lamp, std::to_string(state)}), answer);
            }
            ++sets;
        }
        setterCpu = ThreadCpuSeconds() - cpuStart;
        // Comes last, when the setter's CPU time is stored, and wakes the window thread out of
        // run.
        events.quit();
    });
    events.run();
    // What is still on its way is painted within a moment.
    RunEventsFor(500);
    // setterCpu is a plain double written by the thread, so it may be read only after the join.
    setter.join();
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    // The wall time includes the 500 ms after the last set. With 3 s for the process, 0.9 s of it
    // in the setter and 10.5 s of wall time, the share is 20 %.
    figures.corePercent = 100.0 * (ProcessCpuSeconds() - cpuBefore - setterCpu) / wall;
    std::vector<std::pair<double, std::string>> shares;
    for (const auto& [tid, thread] : ThreadCpu()) {
        if (tid == setterTid.load()) continue;
        const auto before = threadsBefore.find(tid);
        // A thread that was started during the run has no earlier reading and counts from 0.
        const double used = thread.second - (before == threadsBefore.end() ? 0.0 : before->second.second);
        // On Linux the main thread's id equals the process id.
        if (used > 0) shares.emplace_back(100.0 * used / wall, thread.first + (tid == static_cast<int>(getpid()) ? " (main)" : ""));
    }
    // Sorting through reverse iterators puts the largest share first.
    std::sort(shares.rbegin(), shares.rend());
    for (std::size_t i = 0; i < shares.size() && i < 3; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.1f %%", i ? ", " : "", shares[i].second.c_str(), shares[i].first);
        figures.threads += text;
    }
    figures.sets = sets.load();
    figures.numberSets = numberSets.load();
    figures.painted = tracker.painted();
    figures.medianMs = Percentile(tracker.latencies(), 0.5);
    figures.p90Ms = Percentile(tracker.latencies(), 0.9);
    figures.decodes = PictureDecodes() - decodesBefore;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: LumaraPushBench [--rates 20,100,500] [--seconds N] [--slow-client] [--grab FILE]\n");
        return 2;
    }
    // The environment has to be set before QApplication is made, which picks its platform then.
    // The XDG folders point into a temporary folder that goes away with the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.path() + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(xdg.path() + QStringLiteral("/machine")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path() + QStringLiteral("/data")));
    QApplication app(argc, argv);

    // The two state pictures.
    const QString pictures = xdg.path() + QStringLiteral("/bilder");
    QDir().mkpath(pictures);
    for (const auto& [name, colour] : {std::pair{"aus.png", Qt::darkGray}, std::pair{"an.png", Qt::yellow}}) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(pictures + u'/' + QString::fromLatin1(name));
    }

    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const int ownPort = EngineTest::FreePort();
    const auto engineFile = folder.path() / "haus.QVP";
    std::string error;
    if (!enginefile::saveEngineFile(engineFile.string(), BenchHome(port), {}, &error)) {
        std::fprintf(stderr, "engine file: %s\n", error.c_str());
        return 1;
    }
    EngineTest::EngineProcess engine;
    if (!engine.start(folder.path(), engineFile, port)) {
        std::fprintf(stderr, "Dravix did not start: %s\n", engine.output().c_str());
        return 1;
    }
    // A started process does not mean an engine that is ready, so this asks until the expected
    // answer comes. WaitFor also runs the application's events meanwhile.
    if (!WaitFor([&] { return engine.call("comdravix", Params({200})) == Params({1}); }, 20000)) {
        std::fprintf(stderr, "Dravix does not execute\n");
        return 1;
    }

    ClientTimings& t = Timings();
    // The timing and the settings are written before the main window is made, so that it finds
    // them from its first step on.
    t.serverStartPauseMs = 0;
    Setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
    Setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    Setting(QStringLiteral("STARTVAL"), QStringLiteral("DIRBMP"), pictures);
    TLumaraMainF client(QString::fromUtf8(HA_BIN_DIR), QStringLiteral("127.0.0.1:%1").arg(port));
    client.show();
    // Signed on is not enough: openView(0) needs the list of views to have arrived.
    if (!WaitFor([&] { return client.statusText() == QStringLiteral("Verbunden") && !client.views().empty(); },
                 30000)) {
        std::fprintf(stderr, "Lumara did not sign on: %s\n", client.statusText().toUtf8().constData());
        return 1;
    }
    client.openView(0);
    TLumaraShowF* view = nullptr;
    // The condition also fetches the window pointer, which is what the rest of main works with
    // once the wait has succeeded.
    if (!WaitFor([&] { return (view = client.viewWindow(0)) && view->isVisible(); }, 10000)) {
        std::fprintf(stderr, "the view did not open\n");
        return 1;
    }
    Tracker tracker;
    // The numbers' gauges (no meta-object of their own: found by name and type).
    QList<BarGauge*> gauges;
    int lampPictures = 0;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        if (auto* gauge = dynamic_cast<BarGauge*>(widget); gauge && gauge->objectName().startsWith(u"Obj_W"))
            gauges << gauge;
        // Counted for the heading alone. Together with the number of gauges it shows whether the
        // view holds the controls the figures assume.
        if (dynamic_cast<ImageWidget*>(widget) && widget->objectName().startsWith(u"Obj_L")) ++lampPictures;
    }
    for (BarGauge* gauge : gauges)
        gauge->installEventFilter(&tracker);


    // Declared outside the block so that the listening socket stays open through all runs; closed,
    // it would refuse connections instead of leaving them unanswered.
    std::unique_ptr<RpcTest::Socket> silent;
    if (options.slowClient) {
        int silentPort = 0;
        silent = std::make_unique<RpcTest::Socket>(RpcTest::Socket::listenOn(silentPort, 64));
        const XmlRpcValue answer =
            engine.call("comdravix", Params({1001, "127.0.0.1;" + std::to_string(silentPort) + ";V"}));
        if (!silent->valid() || answer.type() != XmlRpc::XmlRpcValueType::Array) {
            std::fprintf(stderr, "the slow client did not sign on\n");
            return 1;
        }
    }
    RunEventsFor(1000); // the view settles


    // Keeps -1 if the system gives no load average, so the heading is printed either way.
    double loadAverage[3] = {-1, -1, -1};
    getloadavg(loadAverage, 3);
    std::printf("Lumara, a view of %d objects (%d gauges, %d state pictures)%s; load average %.1f\n",
                kNumbers + kLamps, static_cast<int>(gauges.size()), lampPictures,
                options.slowClient ? ", a second client that never answers" : "", loadAverage[0]);
    int first = 1000;
    for (const int rate : options.rates) {
        tracker.reset();
        const RunFigures f = Run(port, rate, options.seconds, first, tracker);
        // Leaves a gap between the runs: 200 sets from 1000 make the next run start at 2200. A
        // late paint from the earlier run then matches no number of the new one.
        first += f.sets + 1000;
        std::printf("%4d sets/s: set -> painted median %.1f ms, p90 %.1f ms (%d of %d values painted); "
                    "Lumara %.1f %% of a core (%s); %ld picture decodes\n",
                    f.rate, f.medianMs, f.p90Ms, f.painted, f.numberSets, f.corePercent, f.threads.c_str(),
                    f.decodes);
        // Shows each result as soon as its run ends, also when the output goes to a file or a
        // pipe.
        std::fflush(stdout);
    }
    // A picture that cannot be written is reported but leaves the exit code at 0, since the
    // measurements are already printed.
    if (!options.grab.empty() && !view->grab().save(QString::fromStdString(options.grab)))
        std::fprintf(stderr, "could not write %s\n", options.grab.c_str());
    // The client is closed while the engine still runs, so it does not meet a lost connection on
    // its way out.
    client.close();
    engine.stop();
    return 0;
}
