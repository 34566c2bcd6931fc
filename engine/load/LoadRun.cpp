/*
 * Runs the engine as a spawned child and measures it from outside: readiness by probing its
 * loopback port, memory and CPU time through /proc, requests over XML-RPC. start() sets the pid
 * and port that the polling, calling and stopping methods rely on, so it comes first; a pid of -1
 * means there is no child to signal or wait for. RecordingClient plays the receiving side on a
 * thread of its own, and a mutex guards the list which that thread fills and the caller reads.
 */
#include "engine/load/LoadRun.h"

#include "common/xmlrpc/XmlRpcClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace loadrun {

namespace fs = std::filesystem;
using XmlRpc::XmlRpcValue;

namespace {

// Each probe takes a new socket and closes it without sending anything. Every failure counts as
// "not listening yet", so the caller simply tries again.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A file that cannot be opened reads as an empty string; the /proc readers below turn that into
// -1.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable string. When it fails, path_
    // stays empty and the destructor removes nothing.
    std::string pattern = (fs::temp_directory_path() / "dravix-load-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

double EngineChild::start(const fs::path& folder, const fs::path& engineFile, int port, int centralPort) {
    port_ = port;
    log_ = folder / "engine-output.txt";
    const std::string program = std::string(HA_BIN_DIR) + "/Dravix";
    std::vector<std::string> args = {program, engineFile.string()};
    std::vector<std::string> env;
    // An inherited mapping is left out, because with two entries of the same name the child might
    // find the wrong one. rfind with position 0 is a prefix test.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("DRAVIX_PEER_PORTS=", 0) != 0) env.emplace_back(*e);
    const std::string c = std::to_string(centralPort);
    env.push_back("DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c);
    // These arrays point into the strings of args and env, so neither vector may change until
    // posix_spawn has returned.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order, before the program starts. A relative folder or
    // engine file would therefore be looked up from inside the new working folder; pass absolute
    // paths.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr shares the open file of stdout and thus its write position, so the two streams do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto started = Clock::now();
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return -1;
    }
    while (Clock::now() - started < std::chrono::seconds(20)) {
        if (Accepts(port)) return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        int status = 0;
        // An engine that ended early is reaped here. pid_ is cleared so that stop() cannot signal
        // a number the system may have given to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After the timeout the child may still run; pid_ is kept so that stop() or the destructor
    // ends it.
    return -1;
}

bool EngineChild::waitExecuting() {
    XmlRpcValue params;
    params[0] = 200;
    XmlRpcValue one;
    one[0] = 1;
    for (int waited = 0; waited < 20000; waited += 10) {
        if (call("comdravix", params) == one) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

XmlRpcValue EngineChild::call(const std::string& method, const XmlRpcValue& params, bool* faultReceived) const {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_) + "/RPC2");
    XmlRpcValue result;
    const bool ok = client.execute(method, params, result);
    if (faultReceived) *faultReceived = client.faultReceived();
    // The text can never equal the array [1], so waitExecuting() and set() need no separate check
    // for a failed call.
    if (!ok) result = XmlRpcValue("<no answer>");
    return result;
}

bool EngineChild::set(const std::string& assignment) const {
    XmlRpcValue params;
    params[0] = assignment;
    XmlRpcValue one;
    one[0] = 1;
    return call("setvarbyname", params) == one;
}

int EngineChild::stop() {
    // Makes a second stop() harmless, such as the destructor's after an explicit one.
    if (pid_ < 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 20000; waited += 10) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is reported as shells do it: SIGTERM, number 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

std::string EngineChild::output() const {
    return ReadAll(log_);
}

long ResidentKb(pid_t pid) {
    std::istringstream in(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    // For "VmRSS:   5120 kB" strtol starts after the six characters of the label, skips the blanks
    // and stops before "kB": 5120.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double CpuSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // The last parenthesis was searched because the command name may itself contain blanks or
    // parentheses. Two characters further on, the first word read is field 3, which is where n
    // starts.
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && in >> field; ++n)
        if (n >= 14) ticks += std::strtol(field.c_str(), nullptr, 10);
    // With 100 ticks a second, utime 250 and stime 50 give 3.0 seconds.
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class RecordingClient::Method : public XmlRpc::XmlRpcServerMethod {
public:
    Method(const char* name, XmlRpc::XmlRpcServer& server, RecordingClient& client)
        : XmlRpcServerMethod(name, &server), client_(client) {}
    // Runs on the client's thread, inside serverWork(). One class serves all four names; only
    // "setvisuval" leaves a trace.
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        if (name() == "setvisuval") client_.record(params);
        result = XmlRpcValue(1);
    }

private:
    RecordingClient& client_;
};

RecordingClient::RecordingClient() {
    for (const char* name : {"setvisuval", "objevent", "setclientstate", "endexecution"})
        methods_.push_back(std::make_unique<Method>(name, server_, *this));
}

RecordingClient::~RecordingClient() {
    stop_ = true;
    // The thread uses server_ and, through the methods, pushes_, so it must end before the members
    // are destroyed. It is not joinable when start() was not called or failed.
    if (thread_.joinable()) thread_.join();
}

bool RecordingClient::start() {
    server_.setListenAddress("127.0.0.1");
    // Port 0 lets the system choose a free port, so the number can be asked for only afterwards.
    if (!server_.bindAndListen(0, 16)) return false;
    port_ = server_.getPort();
    thread_ = std::thread([this] {
        while (!stop_)
            server_.serverWork(20);
    });
    return true;
}

void RecordingClient::record(const XmlRpcValue& params) {
    // Parameters of another shape are dropped without a fault; the sender still gets its 1.
    if (params.type() != XmlRpc::XmlRpcValueType::Array || params.size() < 2) return;
    const XmlRpcValue& index = params.checkedAt(0);
    const XmlRpcValue& text = params.checkedAt(1);
    if (index.type() != XmlRpc::XmlRpcValueType::Int || text.type() != XmlRpc::XmlRpcValueType::String) return;
    std::lock_guard lock(mutex_);
    pushes_.push_back({index.getInt(), text.getString()});
}

std::vector<RecordingClient::Push> RecordingClient::pushesFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    if (from >= pushes_.size()) return {};
    // Returns a copy made under the lock, since a later push may move the vector's content.
    return {pushes_.begin() + static_cast<std::ptrdiff_t>(from), pushes_.end()};
}

std::size_t RecordingClient::count() const {
    std::lock_guard lock(mutex_);
    return pushes_.size();
}

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Interpolates between neighbours: for 10, 20, 30, 40 and q = 0.5 the rank is 1.5, halfway
    // between 20 and 30, so 25. At q = 1 the upper index is held at the last value.
    const double rank = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(rank));
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

} // namespace loadrun
