#include "engine/rpc/outgoing/HistoryClient.h"

#include "common/Cp1252.h"
#include "common/xmlrpc/HistoryRowFields.h"

#include <utility>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

// The engine's texts are Windows-1252; the service stores UTF-8, which every
// version of it reads from the request as such.
XmlRpcValue Text(const std::string& text) {
    return Cp1252ToUtf8(text);
}

XmlRpcValue WriteHistParams(const THistoryRecord& record) {
    XmlRpcValue values;
    values[0] = static_cast<int>(record.Time);
    values[1] = Text(record.Name);
    values[2] = Text(record.Kind);
    values[3] = Text(record.Value);
    values[4] = Text(record.Text);
    values[5] = Text(record.Source);
    XmlRpcValue params;
    params[0] = values;
    return params;
}

// "writehistrows" [folder, run, [row ...]]: each row a struct naming its fields.
XmlRpcValue RowsParams(const std::string& folder, std::int64_t run, const THistoryRecord* records,
                       std::size_t count) {
    XmlRpcValue rows;
    rows.ensureArraySize(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const THistoryRecord& record = records[i];
        XmlRpcValue& row = rows[static_cast<int>(i)];
        const auto member = [&row](THistoryRowField field) -> XmlRpcValue& {
            return row[std::string(HistoryRowFieldNames[field])];
        };
        member(HistSeq) = std::to_string(record.Seq);
        member(HistTime) = static_cast<int>(record.Time);
        member(HistUtc) = static_cast<int>(record.Utc);
        member(HistName) = Text(record.Name);
        if (!record.Variable.empty()) member(HistVariable) = Text(record.Variable);
        member(HistKind) = Text(record.Kind);
        member(HistValue) = Text(record.Value);
        member(HistNumeric) = record.Numeric;
        member(HistText) = Text(record.Text);
        member(HistSource) = Text(record.Source);
    }
    XmlRpcValue params;
    params[0] = Text(folder);
    params[1] = std::to_string(run);
    params[2] = std::move(rows);
    return params;
}

// A service of an earlier version, which serves no "writehistrows".
bool UnknownMethod(const std::string& fault) {
    return fault.find("unknown method name") != std::string::npos;
}

// The text and code of a fault answer.
std::string FaultText(XmlRpcValue& fault, int* code = nullptr) {
    if (fault.type() != XmlRpcValueType::Struct) return {};
    if (code && fault.contains("faultCode") && fault["faultCode"].type() == XmlRpcValueType::Int)
        *code = fault["faultCode"].getInt();
    if (fault.contains("faultString") && fault["faultString"].type() == XmlRpcValueType::String)
        return fault["faultString"].getString();
    return {};
}

THistoryAnswer AnswerOf(TOutgoingCallResult result, XmlRpcValue& answer) {
    switch (result) {
    case TOutgoingCallResult::Ok:
        return THistoryAnswer::Ok;
    case TOutgoingCallResult::Fault: {
        int code = 0;
        FaultText(answer, &code);
        return code == HistoryRefusedFaultCode ? THistoryAnswer::Refused : THistoryAnswer::Fault;
    }
    case TOutgoingCallResult::Failed:
        break;
    }
    return THistoryAnswer::NoAnswer;
}

} // namespace

bool THistoryClient::OpenDb(const std::string& host, int port, const std::string& folder,
                            std::string& fault) {
    // A batch without rows opens the folder for this engine's batches only,
    // not for the plain callers' rows.
    XmlRpcValue result;
    const TOutgoingCallResult opened = CallPeer(PeerTarget(host, port), "writehistrows",
                                                RowsParams(folder, HistoryRunId(), nullptr, 0), &result);
    // Without an answer the next attempt asks again: a plain "opendb" now
    // could still reach the service and move the plain callers' folder.
    if (opened == TOutgoingCallResult::Ok) return true;
    if (opened == TOutgoingCallResult::Failed) return false;
    fault = FaultText(result);
    if (!UnknownMethod(fault)) return false;
    fault.clear();
    XmlRpcValue plain;
    plain[0] = folder;
    result = XmlRpcValue();
    const TOutgoingCallResult called = CallPeer(PeerTarget(host, port), "opendb", plain, &result);
    if (called == TOutgoingCallResult::Fault) fault = FaultText(result);
    return called == TOutgoingCallResult::Ok;
}

THistoryAnswer THistoryClient::WriteHist(const std::string& host, int port, const THistoryRecord& record) {
    XmlRpcValue result;
    return AnswerOf(CallPeer(PeerTarget(host, port), "writehist", WriteHistParams(record), &result), result);
}

THistoryAnswer THistoryClient::WriteRows(const std::string& host, int port, const std::string& folder,
                                         std::int64_t run, const THistoryRecord* records, std::size_t count,
                                         std::string& fault) {
    XmlRpcValue result;
    const TOutgoingCallResult called = batches_.Call(PeerTarget(host, port), "writehistrows",
                                                     RowsParams(folder, run, records, count), &result);
    if (called == TOutgoingCallResult::Failed) batches_.Close();
    if (called == TOutgoingCallResult::Fault && fault.empty()) fault = FaultText(result);
    // Stored, with a line the service has for the log (it set a damaged
    // file aside); the client reads answers into Windows-1252 already. The
    // service repeats the line until this connection brings the next batch
    // (an answer may come to no one): a line is taken once.
    if (called == TOutgoingCallResult::Ok && result.type() == XmlRpcValueType::String &&
        result.getString() != lastNews_) {
        news_ = result.getString();
        lastNews_ = news_;
    }
    return AnswerOf(called, result);
}

std::vector<THistoryAnswer> THistoryClient::WriteHistBatch(const std::string& host, int port,
                                                           const std::string& folder, std::int64_t run,
                                                           const std::vector<THistoryRecord>& records,
                                                           std::string& fault) {
    if (records.empty()) return {};
    std::string first;
    const THistoryAnswer answer = WriteRows(host, port, folder, run, records.data(), records.size(), first);
    if (answer == THistoryAnswer::Fault && UnknownMethod(first)) // a service without batches
        return THistoryService::WriteHistBatch(host, port, folder, run, records, fault);
    fault = first;
    if (answer != THistoryAnswer::Refused || records.size() == 1)
        return std::vector<THistoryAnswer>(records.size(), answer);
    // The service refused the batch for a row it names: each row alone finds
    // it, so the others are stored.
    std::vector<THistoryAnswer> answers;
    for (const THistoryRecord& record : records) {
        answers.push_back(WriteRows(host, port, folder, run, &record, 1, fault));
        if (answers.back() == THistoryAnswer::NoAnswer || answers.back() == THistoryAnswer::Fault) break;
    }
    return answers;
}

std::string THistoryClient::TakeNews() {
    return std::exchange(news_, {});
}
