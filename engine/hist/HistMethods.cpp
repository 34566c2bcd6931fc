/*
 * Serves the history store over XML-RPC: calls become a folder and rows, go to THistStore and are
 * answered with 1, a text of news or a fault. THistConnection reads a request; a batch it can take
 * straight from the body waits in currentRows for the writehistrows method, other calls arrive as
 * values that the FromParams functions check. THistMethods registers the methods, each in a
 * TMethod that checks the caller first. Malformed calls get HistFaultRefused before the store is
 * touched, store failures HistFaultRetry. currentSocket and currentRows are process-wide and rely
 * on one request running at a time.
 */
#include "engine/hist/HistMethods.h"

#include "engine/hist/HistRequest.h"

#include "common/NumberParse.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcIntrospection.h"
#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/HistoryRowFields.h"

#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <string_view>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

// A server method whose work is a function given at construction. It keeps references to the
// server and the caller check, so both must outlive it.
class TMethod : public XmlRpc::XmlRpcServerMethod {
public:
    using TBody = std::function<void(XmlRpcValue&, XmlRpcValue&)>;
    TMethod(const std::string& name, XmlRpc::XmlRpcServer& server, const THistCallerCheck& allowed,
            TBody body)
        : XmlRpcServerMethod(name, &server), server_(server), allowed_(allowed), body_(std::move(body)) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        const std::string& peer = server_.currentPeerAddress();
        // An empty check lets every caller in. The check runs before the body, so a caller turned
        // away never reaches the store; a multicall is checked once, for the request as a whole.
        if (allowed_ && !allowed_(peer))
            throw XmlRpc::XmlRpcException("caller " + peer + " is not allowed (--allow)", HistFaultRetry);
        body_(params, result);
    }

private:
    XmlRpc::XmlRpcServer& server_;
    const THistCallerCheck& allowed_;
    TBody body_;
};

// Names a type with its article, ready to follow "got" in an error message.
const char* TypeName(XmlRpcValueType type) {
    switch (type) {
    case XmlRpcValueType::Invalid:
        return "nothing";
    case XmlRpcValueType::Boolean:
        return "a boolean";
    case XmlRpcValueType::Int:
        return "an int";
    case XmlRpcValueType::Double:
        return "a double";
    case XmlRpcValueType::String:
        return "a string";
    case XmlRpcValueType::DateTime:
        return "a date";
    case XmlRpcValueType::Base64:
        return "base64";
    case XmlRpcValueType::Array:
        return "an array";
    case XmlRpcValueType::Struct:
        return "a struct";
    }
    return "?";
}

// Finds only NUL, line feed and carriage return; a tab or another control character passes.
bool HasControl(const std::string& text) {
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r') return true;
    return false;
}

XmlRpcValue Fault(int code, const std::string& message) {
    return XmlRpc::XmlRpcServer::faultValue(code, message);
}

// A call's answer in a multicall: its result 1 in an array.
XmlRpcValue Done() {
    XmlRpcValue done;
    done[0] = 1;
    return done;
}

// Reads a whole number sent as text, which carries 64 bits where a plain XML-RPC int has 32. The
// number is left alone unless the text parses.
bool IntegerText(const XmlRpcValue& value, std::int64_t& number) {
    if (value.type() != XmlRpcValueType::String) return false;
    const std::optional<std::int64_t> parsed = ParseInteger(value.getString());
    if (!parsed) return false;
    number = *parsed;
    return true;
}

// A "system.multicall" of this service: the "writehist" calls (with the
// "histbatch" in front of them) are one batch; an "opendb" after the header
// opens its folder before the rows go in.
void Multicall(THistStore& store, int maxCalls, XmlRpcValue& params, XmlRpcValue& result) {
    // The parameters are one array that itself holds the calls. Anything else faults the whole
    // request, as there are no single calls to answer.
    if (params.type() != XmlRpcValueType::Array || params.size() != 1 ||
        params.checkedAt(0).type() != XmlRpcValueType::Array)
        throw XmlRpc::XmlRpcException(
            std::string(XmlRpc::kMulticallName) + ": Invalid argument (expected an array)", HistFaultRefused);
    XmlRpcValue& calls = params.checkedAt(0);
    const int count = calls.size();
    // Checked before the result array is sized, so an oversized request costs no room for its
    // answers.
    if (count > maxCalls)
        throw XmlRpc::XmlRpcException(std::string(XmlRpc::kMulticallName) + ": too many calls (at most " +
                                          std::to_string(maxCalls) + " in one request)",
                                      HistFaultRefused);
    result.reset();
    result.ensureArraySize(count);
    THistBatchHeader header;
    bool headerSeen = false;
    std::vector<THistRow> rows;
    // The positions of the writehist and opendb calls, kept because their answers are known only
    // after the whole batch has been checked.
    std::vector<int> rowCalls;
    std::vector<int> openCalls;
    // The first thing wrong with the batch, its call counted from 1. Once set, nothing is opened
    // or written, but the loop goes on so that each bad call gets a fault of its own.
    std::string refusal;
    for (int i = 0; i < count; ++i) {
        XmlRpcValue& call = calls.checkedAt(i);
        if (call.type() != XmlRpcValueType::Struct || !call.contains("methodName") ||
            !call.contains("params") || call["methodName"].type() != XmlRpcValueType::String) {
            result[i] = Fault(HistFaultRefused, std::string(XmlRpc::kMulticallName) +
                                                    ": Invalid argument (expected a struct with members "
                                                    "methodName and params)");
            if (refusal.empty()) refusal = "call " + std::to_string(i + 1) + " is no call";
            continue;
        }
        const std::string name = call["methodName"].getString();
        const XmlRpcValue& callParams = call["params"];
        std::string error;
        if (name == "histbatch") {
            // The header must be known before the first row, since each row takes its run, seq,
            // utc and variable from it. A second header is refused as well.
            if (headerSeen || !rows.empty())
                error = "histbatch must come once, before the writehist calls";
            else if (HistBatchHeaderFromParams(callParams, header, error))
                headerSeen = true;
            if (error.empty()) result[i] = Done();
        } else if (name == "opendb") {
            std::string folder;
            // A folder opened inside a batch must be the one the rows go to, so the header has to
            // come first and name the same folder. HistFolderFromParams sets the error itself when
            // the parameter is malformed.
            if (!headerSeen)
                error = "opendb in a batch follows its histbatch header (plainly called, it chooses the "
                        "folder of plain writehist calls)";
            else if (HistFolderFromParams(callParams, folder, error) && folder != header.Folder)
                error = "opendb in a batch opens the folder of its histbatch header only";
            if (error.empty()) openCalls.push_back(i);
        } else if (name == "writehist") {
            THistRow row;
            if (HistRowFromParams(callParams, row, error)) {
                if (headerSeen) {
                    // The number of rows read so far is also the index into the header's list, so
                    // this bound must be checked before the list is used.
                    if (rows.size() >= header.Rows.size()) {
                        error = "more writehist calls than histbatch names";
                    } else {
                        // Rows and extras are paired by position: the third writehist call takes
                        // header.Rows[2]. A call that could not be read adds no row and would
                        // shift the pairs after it, but it has also set refusal, so such rows are
                        // never written.
                        const THistBatchHeader::TRowExtra& extra = header.Rows[rows.size()];
                        row.Run = header.Run;
                        row.Seq = extra.Seq;
                        row.Utc = extra.Utc;
                        row.Variable = extra.Variable;
                    }
                }
                rows.push_back(std::move(row));
                rowCalls.push_back(i);
            }
        } else {
            error = name + ": not served in a batch of this service";
        }
        if (!error.empty()) {
            result[i] = Fault(HistFaultRefused, error);
            if (refusal.empty()) refusal = "call " + std::to_string(i + 1) + ": " + error;
        }
    }
    // Catches a batch that is too short: a header naming 3 rows followed by 2 writehist calls is
    // refused whole, not written in part.
    if (refusal.empty() && headerSeen && rows.size() != header.Rows.size())
        refusal = "histbatch names " + std::to_string(header.Rows.size()) + " rows, the batch holds " +
                  std::to_string(rows.size());
    if (!refusal.empty()) {
        // The calls that were good in themselves are answered with the same fault, which names the
        // first cause, so the caller knows that none of its rows were stored.
        const XmlRpcValue refused = Fault(HistFaultRefused, "batch refused, nothing written: " + refusal);
        for (int i : openCalls)
            result[i] = refused;
        for (int i : rowCalls)
            result[i] = refused;
        return;
    }
    std::string error;
    // header.Folder serves for every opendb here, since a call with another folder was refused
    // above.
    for (int i : openCalls)
        result[i] = store.Open(header.Folder, error) ? Done() : Fault(HistFaultRetry, error);
    if (rows.empty()) return;
    // All rows go in with one Write and share its outcome. Without a histbatch the folder is
    // empty, just as a plain writehist call passes it.
    const bool stored = store.Write(header.Folder, rows, error);
    for (int i : rowCalls)
        result[i] = stored ? Done() : Fault(HistFaultRetry, error);
}

} // namespace

// Reads the positional form of a row. Run, Seq, Utc and Variable are not part of it and are left
// as they were; in a batch Multicall adds them from the header. On failure the row may be partly
// filled and must not be used.
bool HistRowFromParams(const XmlRpcValue& params, THistRow& row, std::string& error) {
    if (params.type() != XmlRpcValueType::Array || params.size() != 1 ||
        params.checkedAt(0).type() != XmlRpcValueType::Array) {
        error = "writehist takes one array [time, name, kind, value, text, source]";
        return false;
    }
    const XmlRpcValue& fields = params.checkedAt(0);
    if (fields.size() != 6) {
        error = "writehist takes 6 fields, got " + std::to_string(fields.size());
        return false;
    }
    static const char* const names[] = {"time", "name", "kind", "value", "text", "source"};
    // Names a field for an error message, counted from 1: index 3 gives "field 4 (value)".
    const auto field = [](int i) { return "field " + std::to_string(i + 1) + " (" + names[i] + ")"; };
    if (!HistIntField(fields.checkedAt(0), field(0), row.Time, error)) return false;
    // The targets stand in the order of the fields after the time, so field i goes to texts[i -
    // 1]. Changing the order here would put values into the wrong members.
    std::string* texts[] = {&row.Name, &row.Kind, &row.Value, &row.Text, &row.Source};
    for (int i = 1; i < 6; ++i)
        if (!HistTextField(fields.checkedAt(i), field(i), *texts[i - 1], error)) return false;
    return true;
}

// Reads an integer of up to 64 bits. A plain int is taken as it is; a wider number only when it
// was sent as i8, so 3000000000 is accepted as i8 and otherwise refused with a hint to send it so.
bool HistIntField(const XmlRpcValue& value, const std::string& field, std::int64_t& number,
                  std::string& error) {
    if (value.type() == XmlRpcValueType::Int) {
        number = value.getInt();
        return true;
    }
    if (const std::optional<THistWide> wide = HistWideOf(value)) {
        if (!wide->SentAsI8) {
            error = field + ": " + std::to_string(wide->Value) +
                    " does not fit an XML-RPC int (32 bits); send it as <i8>";
            return false;
        }
        number = wide->Value;
        return true;
    }
    error = field + " must be an int, got " + TypeName(value.type());
    return false;
}

// Reads a text field; the target is changed only on success.
bool HistTextField(const XmlRpcValue& value, const std::string& field, std::string& text,
                   std::string& error) {
    // A wide integer can arrive as a value of type String, so the type alone is not enough:
    // without the second test its digits would be stored as text.
    if (value.type() != XmlRpcValueType::String || HistWideOf(value)) {
        error = field + " must be a string, got " + (HistWideOf(value) ? "an int" : TypeName(value.type()));
        return false;
    }
    if (value.getString().find('\0') != std::string::npos) {
        error = field + " holds a NUL character, which the history does not store";
        return false;
    }
    text = value.getString();
    return true;
}

// Reads the named form of a row, used by writehistrows. Members may come in any order and unknown
// ones are skipped. Run is not a member: the caller sets it for all rows of the batch. After a
// failure the row may be partly filled.
bool HistRowFromStruct(XmlRpcValue& fields, THistRow& row, std::string& error) {
    if (fields.type() != XmlRpcValueType::Struct) {
        error = "a row is a struct, got " + std::string(TypeName(fields.type()));
        return false;
    }
    // Each member once, in the struct's order; members of later versions are left.
    const auto& names = HistoryRowFieldNames;
    constexpr int kRequired = HistoryRowRequiredFields;
    // Targets by the member's index in HistoryRowFieldNames, so the two must stay in step. The
    // first three have no text target: seq, time and utc are handled by branches of their own.
    std::string* texts[] = {nullptr,    nullptr,   nullptr,     &row.Name,    &row.Kind,
                            &row.Value, &row.Text, &row.Source, &row.Variable};
    // One bit for each known member that was present: the member at index 3 sets 8. The check
    // after the loop uses it to find a missing one.
    unsigned seen = 0;
    std::string seqText;
    std::int64_t utc = 0;
    for (auto& [name, value] : fields.asStruct()) {
        int at = 0;
        while (at < HistoryRowFieldCount && name != names[at])
            ++at;
        if (at == HistoryRowFieldCount) continue;
        seen |= 1u << at;
        const std::string field = "member " + std::string(names[at]);
        bool read = true;
        if (at == HistSeq)
            read = HistTextField(value, field, seqText, error);
        else if (at == HistTime)
            read = HistIntField(value, field, row.Time, error);
        else if (at == HistUtc)
            read = HistIntField(value, field, utc, error);
        else if (at < HistNumeric)
            read = HistTextField(value, field, *texts[at], error);
        else if (value.type() == XmlRpcValueType::Boolean)
            row.NoNumber = !value.getBool();
        else {
            error = field + " must be a boolean, got " + TypeName(value.type());
            read = false;
        }
        if (!read) return false;
    }
    // Only the first kRequired names are demanded, so optional members have to stand after them in
    // the list. The first one missing is reported.
    for (int at = 0; at < kRequired; ++at)
        if (!(seen & (1u << at))) {
            error = "member " + std::string(names[at]) + " is missing";
            return false;
        }
    // The sequence number is sent as text and parsed once it is known to be present, so an absent
    // one is reported as missing and not as malformed.
    const std::optional<std::int64_t> parsedSeq = ParseInteger(seqText);
    if (!parsedSeq) {
        error = "member seq must be a whole number as text, got \"" + seqText + "\"";
        return false;
    }
    row.Seq = *parsedSeq;
    row.Utc = utc;
    return true;
}

// Takes the folder of an opendb call. An empty folder passes here, unlike in a batch header or a
// writehistrows call.
bool HistFolderFromParams(const XmlRpcValue& params, std::string& folder, std::string& error) {
    if (params.type() != XmlRpcValueType::Array || params.size() != 1 ||
        params.checkedAt(0).type() != XmlRpcValueType::String) {
        error = "opendb takes one string, the folder";
        return false;
    }
    folder = params.checkedAt(0).getString();
    if (HasControl(folder)) {
        error = "opendb: the folder holds a control character";
        return false;
    }
    return true;
}

bool HistBatchHeaderFromParams(const XmlRpcValue& params, THistBatchHeader& header, std::string& error) {
    // The usage text is set first, so each early return below already has its reason; only success
    // clears it.
    error = "histbatch takes [folder, run, [[seq, utc, variable] ...]] as strings";
    if (params.type() != XmlRpcValueType::Array || params.size() != 3 ||
        params.checkedAt(0).type() != XmlRpcValueType::String ||
        params.checkedAt(2).type() != XmlRpcValueType::Array ||
        !IntegerText(params.checkedAt(1), header.Run) || header.Run == 0)
        return false;
    header.Folder = params.checkedAt(0).getString();
    if (header.Folder.empty() || HasControl(header.Folder)) return false;
    const XmlRpcValue& rows = params.checkedAt(2);
    // On failure the list may hold the rows read so far; the caller must then drop the header, as
    // Multicall does by refusing the batch.
    header.Rows.clear();
    header.Rows.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const XmlRpcValue& row = rows.checkedAt(i);
        THistBatchHeader::TRowExtra extra;
        if (row.type() != XmlRpcValueType::Array || row.size() != 3 ||
            !IntegerText(row.checkedAt(0), extra.Seq) || !IntegerText(row.checkedAt(1), extra.Utc) ||
            row.checkedAt(2).type() != XmlRpcValueType::String)
            return false;
        extra.Variable = row.checkedAt(2).getString();
        header.Rows.push_back(std::move(extra));
    }
    error.clear();
    return true;
}

// Reads a writehistrows call from its value tree. One bad row fails the whole call, so the caller
// must not use the rows unless this answers true.
bool HistRowsFromParams(XmlRpcValue& params, std::string& folder, std::vector<THistRow>& rows,
                        std::string& error) {
    std::int64_t run = 0;
    if (params.type() != XmlRpcValueType::Array || params.size() != 3 ||
        params.checkedAt(2).type() != XmlRpcValueType::Array) {
        error = "writehistrows takes [folder, run, [row struct ...]]";
        return false;
    }
    std::string runText;
    if (!HistTextField(params.checkedAt(0), "the folder", folder, error) ||
        !HistTextField(params.checkedAt(1), "the run", runText, error))
        return false;
    if (folder.empty() || HasControl(folder)) {
        error = "the folder is empty or holds a control character";
        return false;
    }
    const std::optional<std::int64_t> parsedRun = ParseInteger(runText);
    if (!parsedRun || *parsedRun == 0) {
        error = "the run must be a whole number other than 0 as text, got \"" + runText + "\"";
        return false;
    }
    run = *parsedRun;
    XmlRpcValue& list = params.checkedAt(2);
    // Fresh rows replace whatever the vector held, so an optional member that is absent keeps its
    // default and not a value of an earlier row.
    rows.assign(static_cast<std::size_t>(list.size()), THistRow());
    for (int i = 0; i < list.size(); ++i) {
        THistRow& row = rows[static_cast<std::size_t>(i)];
        if (!HistRowFromStruct(list.checkedAt(i), row, error)) {
            // Puts the row's place in front of the reason, counted from 1: a fault in list entry 1
            // begins with "row 2: ".
            error = "row " + std::to_string(i + 1) + ": " + error;
            return false;
        }
        row.Run = run;
    }
    return true;
}

namespace {

// The socket of the request that runs now (the server thread reads and runs
// every call of this service, one at a time), -1 between requests.
int currentSocket = -1;
// The rows of the "writehistrows" call that runs now when its connection read
// them straight from the body (its parameters are then empty), else null.
THistRowsCall* currentRows = nullptr;

// The caller of the request in hand closed its connection (it gave up
// waiting): an answer would reach no one.
bool CurrentCallerGone() {
    if (currentSocket < 0) return false;
    char byte = 0;
    // Looks without waiting and without taking the byte, so a request already on its way stays
    // whole for the next read.
    const ssize_t got = ::recv(currentSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // 0 means the other side closed. No data yet, or an interrupted call, is no sign of that; any
    // other error counts as gone.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

class THistConnection : public XmlRpc::XmlRpcServerConnection {
public:
    THistConnection(int fd, XmlRpc::XmlRpcConnectionHost& server, const std::string& peerAddress)
        : XmlRpcServerConnection(fd, server, peerAddress) {
        readReceivedBodyOnly();
        answerInUtf8();
        faultOversizedRequests(HistFaultRefused);
    }

protected:
    // Sets the request's process-wide state around the base class's work. currentSocket lets the
    // store ask through CallerGone whether anyone still waits for the answer.
    void executeRequest() override {
        currentSocket = getfd();
        XmlRpcServerConnection::executeRequest();
        currentSocket = -1;
        // parseRequest may have pointed this at rows_. It must not outlast the request, or a later
        // writehistrows call would take these rows for its own.
        currentRows = nullptr;
        // Kept for the next batch (their texts' room too), unless a large one.
        if (rows_.Rows.capacity() > kKeptRows) std::vector<THistRow>().swap(rows_.Rows);
    }
    bool parseRequest(std::string& name, XmlRpcValue& parameters, bool& tooDeep,
                      XmlRpcValue& fault) override {
        tooDeep = false;
        std::string error = "this service reads XML-RPC over HTTP only";
        // The engine's batch without a tree of values to build and free
        // before it is answered, when its call runs here right after (no I/O
        // thread owns the connection); any other body is read as a whole.
        if (!binMode() && owner() == nullptr && ReadHistRowsCall(receivedBody(), receivedCharset(), rows_)) {
            // The name alone leads to the writehistrows method; the parameters stay empty and the
            // method finds its rows through currentRows.
            name = "writehistrows";
            currentRows = &rows_;
            return true;
        }
        // In binary mode nothing is read and the error keeps its first text, that only XML-RPC
        // over HTTP is served.
        if (!binMode() && ReadHistRequest(receivedBody(), receivedCharset(), name, parameters, error))
            return true;
        fault = XmlRpc::XmlRpcServer::faultValue(HistFaultRefused, error + "; nothing written");
        return false;
    }

private:
    static constexpr std::size_t kKeptRows = 4096;
    // Belongs to the connection, so the room its rows took can serve the next batch.
    THistRowsCall rows_;
};

} // namespace

// Gives every accepted socket a THistConnection, without which the direct reading of batches and
// the closed-caller check would not work.
std::unique_ptr<XmlRpc::XmlRpcServerConnection> THistServer::newConnection(int fd,
                                                                           const std::string& peerAddress) {
    return std::make_unique<THistConnection>(fd, *this, peerAddress);
}

// The methods refer to the store and to this object's allowed_, so the store must outlive this
// object, and this object must stay in place while calls are served.
THistMethods::THistMethods(XmlRpc::XmlRpcServer& server, THistStore& store, THistCallerCheck allowed)
    : allowed_(std::move(allowed)) {
    store.CallerGone = CurrentCallerGone;
    methods_.push_back(std::make_unique<TMethod>(
        "opendb", server, allowed_, [&store](XmlRpcValue& params, XmlRpcValue& result) {
            std::string folder, error;
            if (!HistFolderFromParams(params, folder, error))
                throw XmlRpc::XmlRpcException(error, HistFaultRefused);
            // OpenDb and not the Open of a batch: a plain opendb chooses the folder that later
            // plain writehist calls write to.
            if (!store.OpenDb(folder, error)) throw XmlRpc::XmlRpcException(error, HistFaultRetry);
            result = XmlRpcValue(1);
        }));
    methods_.push_back(std::make_unique<TMethod>(
        "writehist", server, allowed_, [&store](XmlRpcValue& params, XmlRpcValue& result) {
            std::vector<THistRow> rows(1);
            std::string error;
            if (!HistRowFromParams(params, rows[0], error))
                throw XmlRpc::XmlRpcException(error, HistFaultRefused);
            // The empty folder stands for the one chosen by opendb.
            if (!store.Write({}, rows, error)) throw XmlRpc::XmlRpcException(error, HistFaultRetry);
            result = XmlRpcValue(1);
        }));
    // Registered only to explain itself: called alone, a header has no rows to belong to.
    methods_.push_back(
        std::make_unique<TMethod>("histbatch", server, allowed_, [](XmlRpcValue&, XmlRpcValue&) {
            throw XmlRpc::XmlRpcException(
                "histbatch belongs in a system.multicall, before its writehist calls", HistFaultRefused);
        }));
    methods_.push_back(std::make_unique<TMethod>(
        "writehistrows", server, allowed_, [&store](XmlRpcValue& params, XmlRpcValue& result) {
            std::string error;
            THistRowsCall call;
            // Rows read straight from the body need no second check; the parameters are looked at
            // only when there are none.
            if (!currentRows && !HistRowsFromParams(params, call.Folder, call.Rows, error))
                throw XmlRpc::XmlRpcException("writehistrows refused, nothing written: " + error,
                                              HistFaultRefused);
            // References to whichever source is in use, so a large batch is not copied.
            const std::string& folder = currentRows ? currentRows->Folder : call.Folder;
            const std::vector<THistRow>& rows = currentRows ? currentRows->Rows : call.Rows;
            std::string news;
            const bool done =
                rows.empty() ? store.Open(folder, error) : store.Write(folder, rows, error, nullptr, &news);
            if (!done) throw XmlRpc::XmlRpcException(error, HistFaultRetry);
            // Stored; what the service did to the folder's file comes along once.
            result = news.empty() ? XmlRpcValue(1) : XmlRpcValue(news);
        }));
    XmlRpc::XmlRpcServer* host = &server;
    methods_.push_back(std::make_unique<TMethod>(
        XmlRpc::kMulticallName, server, allowed_, [&store, host](XmlRpcValue& params, XmlRpcValue& result) {
            // The limit is asked of the server at each call, so a change to it after registration
            // counts.
            Multicall(store, host->maxMulticallCalls(), params, result);
        }));
}

THistMethods::~THistMethods() = default;
