/*
 * Runs the engine as a child process, measures it through /proc and plays the client it pushes
 * values to. A load run starts the engine with startWithCentral, holds back until waitExecuting
 * sees it answer, and signs a RecordingClient on by the port that client got from its own start().
 * From then on pushes arrive on the client's thread, which stamps and stores them under a mutex,
 * while the measuring thread takes copies to match against its sets. Percentile turns the
 * resulting latencies into figures.
 */
#include "loadbench/engine/LoadRun.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "engine/rpc/served/UserProofKey.h"
#include "testsupport/ChildProcess.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace loadrun {

namespace fs = std::filesystem;
using XmlRpc::XmlRpcValue;

namespace {

std::string ReadAll(const fs::path& path) {
    return EngineTest::ReadFile(path);
}

} // namespace

LoadEngine::LoadEngine() {
    noHardware = false;
    startPoll = std::chrono::milliseconds(1);
}

double LoadEngine::startWithCentral(const fs::path& folder, const fs::path& engineFile, int port, int centralPort) {
    const std::string c = std::to_string(centralPort);
    // A process gets its environment when it starts, so this must be set before start(). With
    // centralPort 45000 it reads "2000=45000,2001=45000,2010=45000".
    extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
    return start(folder, engineFile, port) ? startMilliseconds() : -1;
}

bool LoadEngine::waitExecuting() {
    XmlRpcValue params;
    params[0] = 200;
    XmlRpcValue one;
    one[0] = 1;
    // Only the pauses count towards the limit: 2000 tries, with the time spent in the calls on
    // top.
    for (int waited = 0; waited < 20000; waited += 10) {
        if (call("comdravix", params) == one) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool LoadEngine::set(const std::string& assignment) {
    XmlRpcValue params;
    params[0] = assignment;
    XmlRpcValue one;
    one[0] = 1;
    return call("setvarbyname", params) == one;
}

long ResidentKb(pid_t pid) {
    std::istringstream in(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    // The number starts after the 6 characters of "VmRSS:"; strtol skips the blanks before it and
    // stops at the unit.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double CpuSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // The command name may itself hold blanks or parentheses, so counting starts behind the last
    // ')'. Skipping ") " makes the state the first word read, hence n starts at 3.
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && in >> field; ++n)
        if (n >= 14) ticks += std::strtol(field.c_str(), nullptr, 10);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class RecordingClient::Method : public XmlRpc::XmlRpcServerMethod {
public:
    Method(const char* name, XmlRpc::XmlRpcServer& server, RecordingClient& client)
        : XmlRpcServerMethod(name, &server), client_(client) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        // Recorded before the result is set, so the arrival time does not include sending the
        // answer.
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
    // The flag must be set before the join, or the loop in start() would never end. The thread is
    // not joinable when start() failed or was never called.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool RecordingClient::start() {
    server_.setListenAddress("127.0.0.1");
    // Port 0 lets the system pick a free port, so the real number can be asked for only after
    // binding.
    if (!server_.bindAndListen(0, 16)) return false;
    port_ = server_.getPort();
    thread_ = std::thread([this] {
        while (!stop_)
            server_.serverWork(20);
    });
    return true;
}

void RecordingClient::record(const XmlRpcValue& params) {
    // A call of another shape is left out of the record but still answered with 1.
    if (params.type() != XmlRpc::XmlRpcValueType::Array || params.size() < 2) return;
    const XmlRpcValue& index = params.checkedAt(0);
    const XmlRpcValue& text = params.checkedAt(1);
    if (index.type() != XmlRpc::XmlRpcValueType::Int || text.type() != XmlRpc::XmlRpcValueType::String) return;
    std::lock_guard lock(mutex_);
    pushes_.push_back({index.getInt(), text.getString(), Clock::now()});
}

std::vector<RecordingClient::Push> RecordingClient::pushesFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    // A start beyond the end would form an invalid iterator range. Entries are only ever appended,
    // so a position taken from count() stays valid.
    if (from >= pushes_.size()) return {};
    return {pushes_.begin() + static_cast<std::ptrdiff_t>(from), pushes_.end()};
}

std::size_t RecordingClient::count() const {
    std::lock_guard lock(mutex_);
    return pushes_.size();
}

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Interpolates between neighbours: for 10, 20, 30, 40 and q 0.5 the rank is 1.5, giving 20 +
    // 10 * 0.5 = 25. At q 1 the upper neighbour is capped to the last value.
    const double rank = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(rank));
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

double BareReadMs(const std::string& program, const std::filesystem::path& file) {
    ScratchFolder folder;
    const std::string output = (folder.path() / "read.txt").string();
    if (RunProgramToEnd({program, "--once", file.string()}, output) != 0) return -1;
    return std::strtod(EngineTest::ReadFile(output).c_str(), nullptr);
}


bool SignOnClient(LoadEngine& engine, int clientPort, const std::string& user, const std::string& password) {
    const auto text = [](const XmlRpcValue& answer) {
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                       answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::String
                   ? answer.checkedAt(0).getString()
                   : std::string();
    };
    XmlRpcValue params;
    params[0] = 1001;
    params[1] = "127.0.0.1;" + std::to_string(clientPort) + ";V";
    const std::string reply = text(engine.call("comdravix", params));
    // An answer that is not an array of one string has become empty text and counts as refused
    // here, like one starting with a minus sign.
    if (reply.empty() || reply[0] == '-') return false;
    const size_t challengeAt = reply.find("@CHL:");
    if (challengeAt == std::string::npos) return true; // a project without users
    const std::string proof = UserProofFromChallenge(user, password, reply.substr(challengeAt + 5));
    if (proof.empty()) return false;
    XmlRpcValue check;
    check[0] = 1003;
    // atoi stops at the first non-digit, so a reply "3@CHL:ab" sends back "3;", the user and the
    // proof made from "ab".
    check[1] = std::to_string(std::atoi(reply.c_str())) + ";" + user + ";" + proof;
    const std::string rights = text(engine.call("comdravix", check));
    return rights != "*F";
}

} // namespace loadrun
