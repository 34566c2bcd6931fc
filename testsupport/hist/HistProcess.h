// DravixHist of this build as a child process on a free loopback port, its
// calls, and the rows of a history.sqlite read back.
#pragma once

#include "common/xmlrpc/XmlRpcClient.h"
#include "engine/hist/HistRow.h"
#include "engine/hist/HistStore.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace histtest {

namespace fs = std::filesystem;

class HistProcess {
public:
    // Starts it in folder (its working folder) with the extra arguments and
    // waits until it accepts connections (at most 10 s); on the port of the
    // last start when samePort is set.
    bool start(const fs::path& folder, std::vector<std::string> extra = {}, bool samePort = false) {
        if (!samePort || port_ == 0) port_ = EngineTest::FreePort();
        output_ = folder / ("hist-output-" + std::to_string(++starts_) + ".txt");
        std::vector<std::string> args = {"/usr/bin/env",  "-C",
                                         folder.string(), EngineTest::ProgramPath("DravixHist"),
                                         "--port",        std::to_string(port_)};
        // File modes hold for root only through another user.
        if (unprivileged && geteuid() == 0)
            args.insert(args.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        args.insert(args.end(), extra.begin(), extra.end());
        // A process group of its own: tests stop it (SIGSTOP), and a stopped
        // member of an orphaned group would get SIGHUP from the kernel.
        child_ = std::make_unique<ChildProcess>(args, output_.string(), true);
        for (int waited = 0; waited < 10000; waited += 10) {
            if (RpcTest::Socket::connectTo(port_).valid()) return true;
            if (child_->Wait(std::chrono::milliseconds(0))) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // SIGTERM (it writes what waits) and the exit status (none when it has
    // not ended within wait).
    std::optional<int> stop(std::chrono::seconds wait = std::chrono::seconds(10)) {
        if (!child_) return std::nullopt;
        child_->Signal(SIGTERM);
        auto status = child_->Wait(wait);
        child_.reset();
        return status;
    }
    // SIGKILL, SIGSTOP, SIGCONT and the like.
    void signal(int number) {
        if (child_) child_->Signal(number);
    }
    // After SIGKILL: waits for the end.
    void reap() {
        if (child_) child_->Wait(std::chrono::seconds(10));
        child_.reset();
    }
    int port() const { return port_; }
    // The running service's process id (0 when none was started).
    pid_t pid() const { return child_ ? child_->Pid() : 0; }
    // It was started and has ended (a test waiting on it can stop waiting).
    bool ended() { return child_ && child_->Wait(std::chrono::milliseconds(0)).has_value(); }
    // "still runs", or how the last start ended (for a failing test's message).
    std::string state() {
        if (!child_) return "not running";
        const std::optional<int> status = child_->Wait(std::chrono::milliseconds(0));
        if (!status) return "still runs";
        return *status >= 1000 ? "ended by signal " + std::to_string(*status - 1000)
                               : "exited with status " + std::to_string(*status);
    }
    // Runs as an unprivileged user when the tests run as root (its folders
    // must be open to it).
    bool unprivileged = false;
    std::string output() const { return EngineTest::ReadFile(output_); }

    // The call's result; fault set when the answer was a fault, answered
    // cleared when there was none.
    XmlRpc::XmlRpcValue call(const std::string& method, const XmlRpc::XmlRpcValue& params,
                             bool* fault = nullptr, bool* answered = nullptr) {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_) + "/RPC2");
        client.setConnectTimeout(3000);
        client.setReplyTimeout(8000);
        XmlRpc::XmlRpcValue result;
        const bool ok = client.execute(method, params, result);
        if (fault) *fault = client.faultReceived();
        if (answered) *answered = ok;
        return result;
    }
    bool open(const std::string& folder) {
        bool fault = true, answered = false;
        XmlRpc::XmlRpcValue params;
        params[0] = folder;
        call("opendb", params, &fault, &answered);
        return answered && !fault;
    }
    bool write(const THistRow& row) {
        bool fault = true, answered = false;
        call("writehist", WriteParams(row), &fault, &answered);
        return answered && !fault;
    }

    // A batch as engines of the last version sent it (still served): a
    // "histbatch" header (folder, run, the rows' seq, utc and variable) and a
    // "writehist" per row, in one multicall. The answer of each call; fault set when the multicall as a
    // whole was a fault.
    XmlRpc::XmlRpcValue batch(const std::string& folder, std::int64_t run, const std::vector<THistRow>& rows,
                              bool* fault = nullptr, bool withHeader = true) {
        XmlRpc::XmlRpcValue calls, header, extras;
        extras.ensureArraySize(0);
        for (size_t i = 0; i < rows.size(); ++i) {
            XmlRpc::XmlRpcValue extra;
            extra[0] = std::to_string(rows[i].Seq);
            extra[1] = std::to_string(rows[i].Utc.value_or(0));
            extra[2] = rows[i].Variable;
            extras[static_cast<int>(i)] = extra;
        }
        header[0] = folder;
        header[1] = std::to_string(run);
        header[2] = extras;
        int at = 0;
        calls.ensureArraySize(0);
        if (withHeader) {
            calls[at]["methodName"] = "histbatch";
            calls[at++]["params"] = header;
        }
        for (const THistRow& row : rows)
            calls[at++] = WriteCall(row);
        XmlRpc::XmlRpcValue params;
        params[0] = calls;
        return call("system.multicall", params, fault);
    }
    // Every answer of a batch but the header's is [1].
    static bool AllStored(XmlRpc::XmlRpcValue answers, bool withHeader = true) {
        if (answers.type() != XmlRpc::XmlRpcValueType::Array) return false;
        for (int i = withHeader ? 1 : 0; i < answers.size(); ++i)
            if (answers[i].type() != XmlRpc::XmlRpcValueType::Array) return false;
        return answers.size() > (withHeader ? 1 : 0);
    }
    static XmlRpc::XmlRpcValue WriteParams(const THistRow& row) {
        XmlRpc::XmlRpcValue fields, params;
        fields[0] = static_cast<int>(row.Time);
        fields[1] = row.Name;
        fields[2] = row.Kind;
        fields[3] = row.Value;
        fields[4] = row.Text;
        fields[5] = row.Source;
        params[0] = fields;
        return params;
    }
    // The row's "writehist" call as one entry of a multicall.
    static XmlRpc::XmlRpcValue WriteCall(const THistRow& row) {
        XmlRpc::XmlRpcValue call;
        call["methodName"] = "writehist";
        call["params"] = WriteParams(row);
        return call;
    }

private:
    int port_ = 0;
    int starts_ = 0;
    fs::path output_;
    std::unique_ptr<ChildProcess> child_;
};

// Every row of folder/history.sqlite in insertion order (read-only).
inline std::vector<THistRow> ReadRows(const fs::path& folder) {
    std::vector<THistRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return rows;
    }
    // The service may still be writing or closing the file: wait for its locks.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT local_seconds, name, kind, value, text, source FROM history ORDER BY rowid", -1, &s,
            nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            THistRow row;
            row.Time = sqlite3_column_int64(s, 0);
            std::string* texts[] = {&row.Name, &row.Kind, &row.Value, &row.Text, &row.Source};
            for (int i = 0; i < 5; ++i)
                *texts[i] = reinterpret_cast<const char*>(sqlite3_column_text(s, i + 1));
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return rows;
}

// The answer of a query on folder/history.sqlite (read-only): every field of
// every row followed by ';', NULL as "NULL".
inline std::string Query(const fs::path& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2((folder / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        char* error = nullptr;
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int columns, char** values, char**) {
                for (int i = 0; i < columns; ++i)
                    *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "NULL") + ";";
                return 0;
            },
            &answer, &error);
        if (error) answer += std::string("error: ") + error;
        sqlite3_free(error);
    }
    sqlite3_close_v2(db);
    return answer;
}

// How often what occurs in text.
inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace histtest
