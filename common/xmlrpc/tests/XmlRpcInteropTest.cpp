// Interoperability with an independent implementation: Python's standard xmlrpc modules.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcServer.h"

#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. The peer is started with it and so inherits the
// environment of the test.
extern char** environ;

using namespace RpcTest;
using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcServer;
using XmlRpc::XmlRpcValue;

namespace {

// Tries the directories of PATH from left to right and returns the first python3 that may be
// executed. An empty result makes the tests skip instead of fail.
std::string findPython() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/python3";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

const std::string kScript = std::string(HA_SOURCE_DIR) + "/common/xmlrpc/tests/interop_peer.py";

// The peer script as a child process whose output is read through a pipe.
class PythonPeer {
public:
    // If the pipe or the process cannot be made, pid_ is left at -1, which the destructor takes as
    // nothing to stop.
    PythonPeer(const std::string& python, const std::string& mode, const std::string& argument) {
        int fds[2];
        // Both ends close on exec, and the copy made by dup2 does not carry that flag, so the
        // child keeps nothing but its standard output. The parent also closes its own write end
        // after the start; otherwise reading would never come to the end of the output.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> args{python, kScript, mode, argument};
        // The pointers lead into the strings of args, which therefore must stay unchanged until
        // the process is started. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns its error and may leave the pid undefined on failure, hence the
        // explicit -1.
        if (posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output_ = Socket(fds[0]);
    }
    // The check matters twice over: after wait() the number may belong to another process, and
    // kill with -1 would signal every process this user may signal.
    ~PythonPeer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The next line of output, or empty after timeoutMs.
    std::string readLine(int timeoutMs) {
        // One read may bring several lines or part of one, so the rest stays in buffer_ for the
        // next call. A chunk "a\nb" returns "a" and keeps "b" until its line feed arrives.
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{output_.fd(), POLLIN, 0};
            // The limit holds for each wait, not for the whole line. A timeout keeps what has been
            // read so far in buffer_.
            if (::poll(&p, 1, timeoutMs) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(output_.fd(), chunk, sizeof chunk);
            // At the end of the output a last line without a line feed is still handed out, and
            // the calls after that return an empty string.
            if (n <= 0) return std::exchange(buffer_, {});
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for the end of the process; its exit status.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The process has been collected, so the destructor must not signal or wait for it again.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    Socket output_;
    std::string buffer_;
};

TEST(XmlRpcInterop, PythonClientCallsOurServer) {
    const std::string python = findPython();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    XmlRpcServer server;
    FunctionMethod echo("echo", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p; });
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    FunctionMethod fail("fail", &server,
                        [](XmlRpcValue&, XmlRpcValue&) { throw XmlRpcException("nope", 42); });
    server.setIntrospection(true);
    // Declared after the server and its methods and therefore destroyed before them.
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());

    PythonPeer client(python, "client", "http://127.0.0.1:" + std::to_string(thread.port()) + "/RPC2");
    std::string output, line;
    // Gathers whatever the script prints until it closes its output, so a failed comparison below
    // shows the script's own messages. Waiting for the exit first could lock up both sides if the
    // output filled the pipe.
    while (!(line = client.readLine(60000)).empty())
        output += line + "\n";
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(output, "OK\n");
}

TEST(XmlRpcInterop, OurClientCallsPythonServer) {
    const std::string python = findPython();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    PythonPeer server(python, "server", "0");
    const std::string announced = server.readLine(60000);
    // The port is known only once the script has announced it. From "PORT 40123" the five leading
    // characters are cut, which leaves "40123" for the address.
    ASSERT_EQ(announced.rfind("PORT ", 0), 0u) << announced;
    const std::string url = "http://127.0.0.1:" + announced.substr(5) + "/RPC2";

    XmlRpcValue result;
    {
        XmlRpcClient client(url);
        XmlRpcValue parameters;
        parameters[0] = 5;
        parameters[1] = "text <&>";
        parameters[2] = 2.5;
        // Indexing creates the levels on the way: the fourth parameter becomes a struct whose
        // member k is an array holding false.
        parameters[3]["k"][0] = false;
        ASSERT_TRUE(client.execute("echo", parameters, result));
        EXPECT_FALSE(client.faultReceived());
        EXPECT_EQ(result, parameters);
    }
    {
        XmlRpcClient client(url);
        XmlRpcValue parameters;
        parameters[0] = 40;
        parameters[1] = 2;
        ASSERT_TRUE(client.execute("add", parameters, result));
        EXPECT_EQ(result, XmlRpcValue(42));
    }
    {
        XmlRpcClient client(url);
        ASSERT_TRUE(client.execute("types", XmlRpcValue(), result));
        EXPECT_EQ(result["i"].getInt(), 1);
        EXPECT_EQ(result["d"].getDouble(), 1.5);
        EXPECT_EQ(result["s"].getString(), "text <&>");
        EXPECT_TRUE(result["b"].getBool());
        EXPECT_EQ(result["list"].size(), 3);
        EXPECT_EQ(result["list"][2].size(), 0);
        // The explicit length is needed because the literal starts with a null byte. Forty times
        // three bytes make 120, or 160 characters of base64, which Python breaks into lines of 76,
        // so the decoder has to cope with line breaks.
        std::string expectedBytes;
        for (int i = 0; i < 40; ++i)
            expectedBytes += std::string("\x00\x01\xff", 3);
        const auto& bin = result["bin"].getBinary();
        EXPECT_EQ(std::string(bin.begin(), bin.end()), expectedBytes);
        EXPECT_EQ(result["dt"].writeXml(),
                  "<value><dateTime.iso8601>20240229T13:05:09</dateTime.iso8601></value>");
        EXPECT_EQ(result["nested"]["x"][0]["y"].getInt(), -2);
    }
    {
        XmlRpcClient client(url);
        // A fault is an answer too, so execute succeeds; faultReceived tells the difference and
        // the result holds the fault's struct.
        ASSERT_TRUE(client.execute("fail", XmlRpcValue(), result));
        EXPECT_TRUE(client.faultReceived());
        EXPECT_EQ(result["faultCode"].getInt(), 7);
        EXPECT_EQ(result["faultString"].getString(), "bad thing");
    }
    {
        XmlRpcClient client(url);
        XmlRpcValue calls;
        calls[0]["methodName"] = "add";
        calls[0]["params"][0] = 1;
        calls[0]["params"][1] = 2;
        calls[1]["methodName"] = "fail";
        // Makes params an array without elements instead of leaving it unset.
        calls[1]["params"].ensureArraySize(0);
        XmlRpcValue parameters;
        // The list of calls is itself the one parameter of system.multicall.
        parameters[0] = calls;
        ASSERT_TRUE(client.execute("system.multicall", parameters, result));
        // In a multicall's answer a successful call is wrapped in an array of one element, while a
        // failed one is a bare fault struct. Hence the second index here and the member name
        // below.
        EXPECT_EQ(result[0][0].getInt(), 3);
        EXPECT_EQ(result[1]["faultCode"].getInt(), 7);
    }
    {
        XmlRpcClient client(url);
        ASSERT_TRUE(client.execute("system.listMethods", XmlRpcValue(), result));
        // Searched for by name, since neither the order nor the number of the listed methods
        // matters here.
        bool found = false;
        for (int i = 0; i < result.size(); ++i)
            found |= result[i].getString() == "types";
        EXPECT_TRUE(found);
    }
}

} // namespace
