#!/usr/bin/env python3
"""The window-wait checker fails on a planted site, passes the listed ones and
tells when the list can shrink."""
import os
import unittest

from checker_tree import ScratchTree

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check-window-waits")

BASE = {
    "config/run/Runner.cpp": (
        '#include <QEventLoop>\n'
        'void Wait() {\n'
        '    QEventLoop loop;\n'
        '    QTimer::singleShot(5, &loop, &QEventLoop::quit);\n'
        '    loop.exec(); // waits\n'
        '}\n'),
    "client/Timings.cpp": 'void Later() { Pause(20); }\n',
    # Waiting helpers: their calls count where they are made, their definitions not.
    "config/devtypes/LampExchange.cpp": (
        'namespace {\n'
        'void waitOn(QTcpSocket& socket, int ms) {\n'
        '    QEventLoop loop;\n'
        '    loop.exec();\n'
        '}\n'
        '}\n'
        'bool connectTo(QTcpSocket& socket) {\n'
        '    return waitOn(socket, 10), true;\n'
        '}\n'),
    "config/hmsensor/KeyRegistration.cpp": (
        'template <typename T, typename Start> T awaitDone(Start start) {\n'
        '    QEventLoop loop;\n'
        '    start([&](T) { loop.quit(); });\n'
        '    loop.exec(QEventLoop::ExcludeUserInputEvents);\n'
        '    return T();\n'
        '}\n'
        'void Register() {\n'
        '    const int r = awaitDone<int>([&](auto done) { done(0); });\n'
        '}\n'),
    # A function that only makes a lambda which waits is no helper: calling it
    # does not wait (the lambda's own line is the site).
    "client/Hooks.cpp": (
        'void setup(Calls& c) {\n'
        '    c.later = [](int ms) { Pause(ms); };\n'
        '}\n'
        'void use(Calls& c) { setup(c); }\n'),
    "client/Hooks.h": 'void setup(Calls& c);\nvoid waitOn(QTcpSocket& socket, int ms);\n',
    # A helper its file alone knows (a local struct's stop) does not make every
    # other stop() a site; one its header declares counts where that is included.
    "config/devedit/Learning.cpp": (
        'struct Programs {\n'
        '    static void stop(QProcess& p) { p.waitForFinished(3000); }\n'
        '};\n'),
    "controls/Panel.cpp": 'void Blink() { timer_.stop(); }\n',
    "config/run/Runner.h": '#pragma once\nvoid Wait();\n',
    # Not counted: comments, texts, other folders, test folders, other files.
    "client/Clean.cpp": (
        '// no processEvents here\n'
        '/* nor QEventLoop\n   nor msleep */\n'
        'const char* t = "usleep(1) and waitForFinished";\n'
        'void Start() { start(); }\n'),
    "client/tests/ClientTest.cpp": 'void T() { QTest::qWait(1); processEvents(); }\n',
    "common/qt/PeerCall.cpp": 'void Run() { QEventLoop loop; }\n',
    "common/qt/PeerCall.h": '#pragma once\nvoid Run();\n',
    "config/run/Start.cpp": '#include "common/qt/PeerCall.h"\nvoid S() { Run(); }\n',
    # A shared folder's own waits are no sites; its helpers count where a window calls them.
    "comm/Client.cpp": '#include "comm/Client.h"\nbool TClient::awaitAnswer() { return sock.waitForReadyRead(); }\n',
    "comm/Client.h": '#pragma once\nstruct TClient { bool awaitAnswer(); };\n',
    "controls/README.md": 'Never processEvents.\n',
}

LIST = ("# comment\n"
        "config/run/Runner.cpp\t2\tthe run controller's loop\n"
        "client/Timings.cpp\t1\tthe pause helper\n"
        "config/devtypes/LampExchange.cpp\t2\tits waitOn and one call\n"
        "config/hmsensor/KeyRegistration.cpp\t3\tawaitDone and one call\n"
        "client/Hooks.cpp\t1\tthe pause in a hook\n"
        "config/devedit/Learning.cpp\t1\tthe programs' stop\n")


class CheckWindowWaitsTest(ScratchTree, unittest.TestCase):
    CHECKER = CHECKER

    def setUp(self):
        self.make_tree()

    def make_tree(self):
        self.make_root(BASE)
        self.write("tools/window-waits.list", LIST)

    def test_listed_sites_pass(self):
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)
        self.assertIn("6 files with 10 waiting sites", out)

    def test_planted_sites_fail(self):
        cases = [
            ("a new file", "config/hardware/Probe.cpp", 'void P() { socket.waitForConnected(200); }\n'),
            ("a listed file grows", "client/Timings.cpp", 'void Later() { Pause(20); }\nvoid More() { msleep(5); }\n'),
            ("sleep_for in a header", "controls/Wait.h", '#pragma once\ninline void W() { std::this_thread::sleep_for(1ms); }\n'),
            ("processEvents in a window", "client/MainF.cpp", 'void F() { QCoreApplication::processEvents(); }\n'),
            ("a call pumped aside", "config/hardware/Call.cpp", 'int C() { return CallAside([] { return 1; }); }\n'),
            ("a planted call of a listed file's helper", "config/devtypes/LampExchange.cpp",
             BASE["config/devtypes/LampExchange.cpp"] + 'void More(QTcpSocket& s) { waitOn(s, 5); }\n'),
            ("a second awaitDone", "config/hmsensor/KeyRegistration.cpp",
             BASE["config/hmsensor/KeyRegistration.cpp"]
             + 'void Again() {\n    if (awaitDone<bool>([](auto done) { done(true); })) return;\n}\n'),
            ("another file calls a helper its header declares", "config/modules/Import.cpp",
             '#include "config/run/Runner.h"\nvoid I() { Wait(); }\n'),
            ("a helper called through an object", "client/Timings.cpp",
             BASE["client/Timings.cpp"] + 'void TTimings::Start() { self->Later(); }\n'),
            ("sleep_until", "client/Later.cpp", 'void L() { std::this_thread::sleep_until(due); }\n'),
            ("QThread::sleep", "controls/Slow.cpp", 'void S() { QThread::sleep(1); }\n'),
            ("QThread::msleep", "controls/Slow.cpp", 'void S() { QThread::msleep(1); }\n'),
            ("a plain sleep", "config/run/Nap.cpp", 'void N() { ::sleep(1); nanosleep(&t, nullptr); }\n'),
            ("a call of a shared folder's helper", "client/Ask.cpp",
             '#include "comm/Client.h"\nvoid A(TClient& c) { c.awaitAnswer(); }\n'),
            ("a future's get", "client/Ask.cpp",
             'void A() {\n    std::future<int> answer = Start();\n    use(answer.get());\n}\n'),
            ("std::async", "config/run/Later.cpp", 'int L() { return std::async([] { return 1; }).get(); }\n'),
            ("QThread::wait", "config/editor/Close.cpp", 'void C(QThread* t) { t->quit(); t->wait(); }\n'),
            ("QWaitCondition::wait", "controls/Cond.cpp", 'void W() { ready_.wait(&mutex_); }\n'),
            ("QSemaphore::acquire", "controls/Sem.cpp", 'void A() { free_.acquire(); }\n'),
            ("a thread's join", "client/Join.cpp", 'void J() { worker.join(); }\n'),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                self.make_tree()
                self.write(path, text)
                code, out = self.run_checker()
                self.assertEqual(code, 1, out)
                self.assertIn(f"error: {path}", out)

    def test_futures_children_lookups_and_library_calls_fail_at_their_line(self):
        cases = [
            ("a future known by assignment", "client/Ask.cpp",
             'void A() {\n    auto answer = promise.get_future();\n    use(answer.get());\n}\n', 3),
            ("a QtConcurrent future held by auto", "config/run/Scan.cpp",
             'void S() {\n    auto scan = QtConcurrent::run([] { return 1; });\n    show(scan.result());\n}\n', 3),
            ("QtConcurrent::run(...).result()", "config/hardware/Probe.cpp",
             'int P() {\n    return QtConcurrent::run([] {\n        return 1;\n    }).result();\n}\n', 4),
            ("QProcess::execute", "config/editor/Compile.cpp",
             'void C() {\n    QProcess::execute(u"make"_s, {});\n}\n', 2),
            ("QHostInfo::fromName", "client/Resolve.cpp",
             'void R() {\n    const QHostInfo info = QHostInfo::fromName(host);\n}\n', 2),
            ("a library call from the client's window", "client/Values.cpp",
             'void V() {\n    library_.DravxSetObjValue(1, 2, "3", host, 2110);\n}\n', 2),
            ("a library entry taken in the hardware window", "config/hardware/Fhz.cpp",
             'void F() {\n    const auto get = peers_.library().GetValue;\n    run([get] { get(b, "K", a, 1); });\n}\n',
             2),
            ("the C entry itself", "controls/Direct.cpp", 'void D() { ::ComDravix(b, 10, 64, a, 2110); }\n', 1),
            ("the library's own classes", "client/Own.cpp",
             'void O() {\n    skervil::Library::instance().setTimeouts(1, 2);\n}\n', 2),
        ]
        for name, path, text, line in cases:
            with self.subTest(name):
                self.make_tree()
                self.write(path, text)
                code, out = self.run_checker()
                self.assertEqual(code, 1, out)
                self.assertIn(f"error: {path}: 1 new waiting site(s) at {path}:{line};", out)

    def test_the_peer_floor_calls_the_library_and_other_gets_do_not_wait(self):
        self.write("config/peers/Calls.cpp",
                   'int C() { return library_.ComDravix(b, 10, 64, a, 2110); }\n'
                   'auto Get() { const auto get = library().GetValue; return get; }\n')
        self.write("client/Other.cpp",
                   'void O() {\n    auto owner = std::make_unique<int>(1);\n    use(owner.get());\n'
                   '    auto later = QtConcurrent::run([] { return 1; });\n    watcher.setFuture(later);\n'
                   '    model.DeviceList.append(x);\n    const auto c = entry.Command;\n}\n')
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)

    def test_helper_in_common_called_from_a_window_fails(self):
        # The helper that waits lives in common/qt (declared in its header, or
        # defined inline in one); the window that calls it is the new site.
        cases = [
            ("declared", {
                "common/qt/Settle.h": '#pragma once\nvoid Settle(int ms);\n',
                "common/qt/Settle.cpp": (
                    '#include "common/qt/Settle.h"\n'
                    'void Settle(int ms) {\n'
                    '    QEventLoop loop;\n'
                    '    QTimer::singleShot(ms, &loop, &QEventLoop::quit);\n'
                    '    loop.exec();\n'
                    '}\n')}),
            ("inline", {
                "common/qt/Settle.h": (
                    '#pragma once\n'
                    'inline void Settle(int ms) { QEventLoop loop; loop.exec(); }\n')}),
        ]
        for name, helper in cases:
            with self.subTest(name):
                self.make_tree()
                for path, text in helper.items():
                    self.write(path, text)
                code, out = self.run_checker()
                self.assertEqual(code, 0, out)
                self.write("config/hardware/Reconnect.cpp",
                           '#include "common/qt/Settle.h"\nvoid R() {\n    Settle(100);\n}\n')
                code, out = self.run_checker()
                self.assertEqual(code, 1, out)
                self.assertIn("error: config/hardware/Reconnect.cpp: 1 new waiting site", out)

    def test_helpers_are_followed_through_the_shared_folders(self):
        # Settle waits; Reconnect only calls Settle, and Retry only calls Reconnect:
        # both are waiting helpers, and a window that calls Retry waits.
        self.write("common/qt/Settle.h", '#pragma once\nvoid Settle(int ms);\n')
        self.write("common/qt/Settle.cpp",
                   '#include "common/qt/Settle.h"\nvoid Settle(int ms) {\n    std::this_thread::sleep_for(ms);\n}\n')
        self.write("comm/Reconnect.h", '#pragma once\nvoid Reconnect();\nvoid Retry();\n')
        self.write("comm/Reconnect.cpp",
                   '#include "comm/Reconnect.h"\n#include "common/qt/Settle.h"\n'
                   'void Reconnect() {\n    Settle(100);\n}\nvoid Retry() {\n    Reconnect();\n}\n')
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)
        self.write("client/Link.cpp", '#include "comm/Reconnect.h"\n\nvoid L() {\n    Retry();\n}\n')
        code, out = self.run_checker()
        self.assertEqual(code, 1, out)
        self.assertIn("error: client/Link.cpp: 1 new waiting site(s) at client/Link.cpp:4", out)

    def test_a_grown_file_names_its_lines(self):
        self.write("client/Timings.cpp", 'void Later() { Pause(20); }\n\nvoid More() { msleep(5); }\n')
        code, out = self.run_checker()
        self.assertEqual(code, 1, out)
        self.assertIn("(the sites: client/Timings.cpp:1, client/Timings.cpp:3)", out)

    def test_shrinking_passes_with_a_note(self):
        self.write("config/run/Runner.cpp", 'void Wait() {\n    QEventLoop loop;\n}\n')
        os.remove(os.path.join(self.root, "client/Timings.cpp"))
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)
        self.assertIn("note: config/run/Runner.cpp: 1 waiting sites, the list still says 2", out)
        self.assertIn("note: client/Timings.cpp: no waiting site left", out)

    def test_entry_without_reason_fails(self):
        self.write("tools/window-waits.list", "config/run/Runner.cpp\t2\n client/Timings.cpp\t1\tpause\n")
        code, out = self.run_checker()
        self.assertEqual(code, 1, out)
        self.assertIn("want 'file<TAB>count<TAB>reason'", out)


if __name__ == "__main__":
    unittest.main()
