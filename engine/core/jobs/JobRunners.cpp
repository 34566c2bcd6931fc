// The runners of the job thread: web requests and SMS, and writing and
// reading a system variable of the central through its script interface.
//
// A runner copies its slot, works without any lock, and writes its results
// holding EngineLock shared, and only while the tables it was filled in are
// still loaded (TablesGeneration); otherwise the results are dropped.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "common/Limits.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/Records.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/jobs/JobRun.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/net/HttpsRequest.h"
#include "engine/net/TcpText.h"

namespace {

constexpr int kJobTimeoutMs = 6000;
// The longest a job through the HTTP(S) client takes: a peer that trickles
// its answer holds its lane no longer.
constexpr auto kJobDeadline = LimitTime("job deadline");
constexpr size_t kMaxReply = 511999;
constexpr int kBlockSize = 8192;
constexpr int kStatePosition = 120;
constexpr const char* kHostNotFound = "ERROR Host not found";

struct TJob {
    int Slot = -1;
    TRtObject* Owner = nullptr;
    int OwnerIndex = -1;
    unsigned Generation = 0;
    TRtValue A, B, C;
    int Kind = 0;
    char Origin = ' ';
    char Second = ' ';

    std::string Text(const TRtValue& v) const { return v.Text.value_or(std::string()); }
    bool DeviceRequest() const { return Origin == 'C'; }
};

// Runs write with the owner when the tables the job was filled in are still
// loaded; the owner's name is given for the log lines.
bool WithOwner(const TJob& job, const std::function<void(TRtObject& owner)>& write) {
    std::shared_lock lock(EngineLock);
    if (job.Generation != TablesGeneration.load() || ObjectAt(job.OwnerIndex) != job.Owner || !job.Owner)
        return false;
    write(*job.Owner);
    return true;
}

std::string OwnerName(const TJob& job) {
    std::string name;
    WithOwner(job, [&name](TRtObject& owner) { name = owner.Name; });
    return name;
}

void WriteResult(const TJob& job, int index, const TRtValue& value) {
    WithOwner(job, [&](TRtObject&) {
        if (TRtVariable* var = VariableAt(index))
            SetVarValue(var, value, ChangeSource::Program, 1, ChangeOrigin::StateFile);
    });
}

// The program that waits for its job runs on. A device request's object
// does not wait for it, so its own waits stay.
void ReleaseOwner(const TJob& job) {
    if (job.DeviceRequest()) return;
    WithOwner(job, [](TRtObject& owner) { std::atomic_ref<int>(owner.WaitState).store(0); });
    WakeExecutionThread();
}

// Receives a reply: blocks until the first data or the deadline, then
// whatever keeps coming before the deadline, at most kMaxReply characters.
std::string ReceiveReply(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string reply;
    std::string block;
    bool started = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        const int n = tcpReceive(fd, block, kBlockSize, static_cast<int>(left), &JobCancel);
        if (n == kTcpReceiveTimeout && !started) break;
        if (n <= 0) break;
        started = true;
        if (reply.size() + block.size() > kMaxReply) {
            reply.append(block, 0, kMaxReply - reply.size());
            break;
        }
        reply += block;
    }
    return reply;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return StrUpperDe(CStrLeft(text, static_cast<unsigned>(prefix.size()))) == prefix;
}

// A request over a plain socket that the job builds itself: the path begins
// at the first '/' after the host; "host:port" gives the port.
void RunPlainRequest(const TJob& job, std::string url, int resultIndex) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobTimeoutMs);
    if (url.empty()) return;
    if (url.rfind("http://", 0) == 0) url.erase(0, 7);
    const size_t slash = url.find('/');
    const std::string hostPart = url.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    std::string host = hostPart;
    int port = job.B.Int() > 0 ? job.B.Int() : 80;
    const size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        bool ok = false;
        const int given = CStrToIntOk(std::string_view(hostPart).substr(colon + 1), ok);
        host = hostPart.substr(0, colon);
        port = ok ? given : 0;
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost:" + hostPart +
                                " \r\nContent-Type: text/html, text/plain\r\n\r\n";
    const int fd = tcpConnect(host, port, kJobTimeoutMs, &JobCancel);
    if (fd < 0) {
        WriteSysLog(1, "Error - Host not found ", url);
        if (resultIndex >= 0) WriteResult(job, resultIndex, TRtValue::MakeText(kHostNotFound));
        return;
    }
    const bool sent = tcpSendText(fd, request, kJobTimeoutMs, &JobCancel) > 0;
    if (sent && resultIndex >= 0) ReceiveReply(fd, deadline);
    if (!sent && resultIndex >= 0) WriteResult(job, resultIndex, TRtValue::MakeText(kHostNotFound));
    ::close(fd);
}

// One line for what kept a request from its whole answer, naming the peer
// (never the URL: an SMS carries its code there).
void LogHttpOutcome(const THttpOutcome& outcome, const std::optional<std::string>& reply) {
    if (JobCancel.load()) return; // the program ends: no peer is at fault
    if (!outcome.TlsError.empty())
        WriteSysLog(1, "Error - Web request: certificate of " + outcome.Peer + " refused: ", outcome.TlsError);
    else if (reply && *reply == kHttpErrorSocket)
        WriteSysLog(1, "Error - Web request: no connection to ", outcome.Peer);
    else if (outcome.NoAnswer)
        WriteSysLog(1, "Error - Web request: no answer from ", outcome.Peer);
    else if (outcome.Deadline)
        WriteSysLog(1, "Error - Web request: answer of " + outcome.Peer + " ended after " +
                           IntToCStr(static_cast<int>(kJobDeadline.count() / 1000)) + " s at ",
                    IntToCStr(reply ? static_cast<int>(reply->size()) : 0) + " bytes");
    else if (outcome.Cut)
        WriteSysLog(1, "Error - Web request: answer of " + outcome.Peer + " cut at ",
                    IntToCStr(static_cast<int>(ChttpsRequest::kMaxAnswer)) + " bytes");
}

void RunHttpJob(const TJob& job) {
    std::string url = job.Text(job.A);
    const int resultIndex = job.C.Int();
    const bool plainMarked = !url.empty() && url[0] == '*';
    if (plainMarked) url.erase(0, 1);
    if (HasRequestBreak(url)) {
        // CR, LF or NUL would add header lines to the request.
        WriteSysLog(1, "Error - Web request with a line break refused ", EncodeRequestBreaks(url));
        if (resultIndex >= 0) WriteResult(job, resultIndex, TRtValue::MakeText(kHttpErrorCalling));
        return;
    }
    // An SMS and an "https://" request always go through the TLS client.
    const bool mustUseClient = job.Origin == 'S' || StartsWithNoCase(url, "HTTPS://");
    if ((plainMarked || resultIndex < 0) && !mustUseClient) {
        RunPlainRequest(job, url, resultIndex);
        return;
    }
    THttpOutcome outcome;
    std::optional<std::string> reply =
        httpGetText(url, job.B.Int(), &JobCancel, std::chrono::steady_clock::now() + kJobDeadline, &outcome);
    LogHttpOutcome(outcome, reply);
    if (!reply || reply->size() <= 4) return;
    if (job.DeviceRequest() && job.Second == 'V') {
        const int hit = CStrFindFrom(kStatePosition, *reply, "STATE=");
        if (hit > kStatePosition) {
            const bool on = hit + 7 < static_cast<int>(reply->size()) && (*reply)[hit + 7] == 'N';
            const TRtValue state = TRtValue::MakeInt(on ? 1 : 0, TRtValueType::rvListItem);
            WithOwner(job, [&state](TRtObject& owner) {
                // Written as a device report, so the state does not go out to the device again.
                if (owner.ValueVar) SetVarValue(owner.ValueVar, state, ChangeSource::Device, 1, ChangeOrigin::MailFailure);
            });
        }
        return; // a device request has no result variable
    }
    if (job.Origin == 'S' && reply->rfind("HTTP", 0) == 0) {
        const size_t h = reply->find("\r\n\r\n");
        if (h != std::string::npos && h + 4 < reply->size()) {
            std::string body = h + 8 < reply->size() ? reply->substr(h + 8) : std::string();
            const size_t lf = body.find('\n');
            if (lf != std::string::npos) body.resize(lf);
            *reply = body;
        }
    }
    if (resultIndex >= 0) WriteResult(job, resultIndex, TRtValue::MakeText(std::move(*reply)));
}

// A text for a script: the characters that end or break a string are escaped.
std::string ScriptText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool IsScriptName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string ScriptRequest(const std::string& host, const std::string& script) {
    // The declared length leaves out the script's last line end.
    return "POST /Test.exe HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: text/xml\r\nContent-Length: " +
           IntToCStr(static_cast<int>(script.size()) - 2) + "\r\n\r\n" + script + "\r\n";
}

// Sends the script to the central's script interface and returns the reply;
// none when nothing could be sent (the log line names the job).
std::optional<std::string> RunScript(const TJob& job, const std::string& script, const char* what) {
    std::string host = job.Text(job.C);
    if (host.empty()) host = "localhost";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobTimeoutMs);
    const int fd = tcpConnect(host, ScriptInterfacePort(), kJobTimeoutMs, &JobCancel);
    if (fd < 0) {
        WriteSysLog(1, std::string("Error no socket for ") + what + " in object ", OwnerName(job));
        return std::nullopt;
    }
    std::optional<std::string> reply;
    if (!script.empty() && tcpSendText(fd, ScriptRequest(host, script), kJobTimeoutMs, &JobCancel) > 0)
        reply = ReceiveReply(fd, deadline);
    else
        WriteSysLog(1, std::string("Error sending request for ") + what + " in object ", OwnerName(job));
    ::close(fd);
    return reply;
}

void RunSetSysVarJob(const TJob& job) {
    std::string value;
    if (job.B.Type == TRtValueType::rvText) {
        value = "\"" + ScriptText(job.Text(job.B)) + "\"";
    } else {
        TRtValue text = job.B;
        ConvertValue(TRtValueType::rvText, text, nullptr);
        value = ScriptText(text.Text && !text.Text->empty() ? *text.Text : IntToCStr(job.B.Int()));
    }
    const std::string script = "var sysval = dom.GetObject(\"" + ScriptText(job.Text(job.A)) + "\");\r\n" +
                               "var Result = sysval.State(" + value + ");\r\n";
    RunScript(job, script, "SETCCUSYSVAR");
}

void RunGetSysVarJob(const TJob& job) {
    const std::string name = job.Text(job.A);
    if (name.empty()) return;
    std::string script;
    if (name[0] == '*') {
        // A system function's name goes into the script as code: letters, digits and '_' only.
        if (IsScriptName(name.substr(1))) script = "var VARVAL = system." + name.substr(1) + "();";
    } else {
        script = "var sysval = dom.GetObject(\"" + ScriptText(name) + "\");\r\nvar VARVAL = sysval.State();\r\n";
    }
    const std::optional<std::string> reply = RunScript(job, script, "GETCCUSYSVAR");
    if (!reply || reply->empty()) return;
    const int open = CStrFind(*reply, "<VARVAL>");
    const int close = CStrFind(*reply, "</VARVAL>");
    if (open < 0 || close < open + 8) return;
    std::string text = reply->substr(static_cast<size_t>(open) + 8, static_cast<size_t>(close - open - 8));
    const int resultIndex = job.B.Int();
    WithOwner(job, [&](TRtObject&) {
        TRtVariable* var = VariableAt(resultIndex);
        if (!var) return;
        TRtValueType type;
        {
            std::lock_guard values(ValueLock);
            type = var->Value.Type;
        }
        if (type != TRtValueType::rvText) {
            if (text == "true") text = "1";
            if (text == "false") text = "0";
        }
        TRtValue value;
        if (type == TRtValueType::rvListItem || type == TRtValueType::rvInt) {
            const size_t dot = text.find('.');
            if (dot != std::string::npos && dot > 0) text.resize(dot);
            bool ok = false;
            value = TRtValue::MakeInt(CStrToIntOk(text, ok));
        } else {
            value = TRtValue::MakeText(text);
        }
        SetVarValue(var, value, ChangeSource::Program, 1, ChangeOrigin::StateFile);
    });
}

} // namespace

void runJob(int slotIndex) {
    TJobSlot& slot = JobSlots[slotIndex];
    TJob job;
    job.Slot = slotIndex;
    job.Owner = slot.Owner;
    job.OwnerIndex = slot.OwnerIndex;
    job.Generation = slot.Generation;
    job.A = slot.A;
    job.B = slot.B;
    job.C = slot.C;
    job.Kind = slot.Kind;
    job.Origin = slot.Origin;
    job.Second = slot.Second;
    switch (static_cast<TJobKind>(job.Kind)) {
    case TJobKind::HttpRequest:
    case TJobKind::SendSms:
        RunHttpJob(job);
        break;
    case TJobKind::SetCentralSysVar:
        RunSetSysVarJob(job);
        break;
    case TJobKind::GetCentralSysVar:
        RunGetSysVarJob(job);
        break;
    }
    ReleaseOwner(job);
    FreeJobSlot(slotIndex);
}
