#include "engine/rpc/outgoing/HistoryClient.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

XmlRpcValue WriteHistParams(const THistoryRecord& record) {
    XmlRpcValue values;
    values[0] = static_cast<int>(record.Time);
    values[1] = record.Name;
    values[2] = record.Kind;
    values[3] = record.Value;
    values[4] = record.Text;
    values[5] = record.Source;
    XmlRpcValue params;
    params[0] = values;
    return params;
}

XmlRpcValue BatchHeaderParams(const std::string& folder, std::int64_t run,
                              const std::vector<THistoryRecord>& records) {
    XmlRpcValue rows;
    rows.ensureArraySize(static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        XmlRpcValue row;
        row[0] = std::to_string(records[i].Seq);
        row[1] = std::to_string(records[i].Utc);
        row[2] = records[i].Variable;
        rows[static_cast<int>(i)] = row;
    }
    XmlRpcValue params;
    params[0] = folder;
    params[1] = std::to_string(run);
    params[2] = rows;
    return params;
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
    // Behind a batch header with no rows, so that the service opens the folder
    // for this engine's batches only, not for the plain callers' rows.
    XmlRpcValue calls;
    calls[0]["methodName"] = "histbatch";
    calls[0]["params"] = BatchHeaderParams(folder, HistoryRunId(), {});
    calls[1]["methodName"] = "opendb";
    calls[1]["params"][0] = folder;
    XmlRpcValue params, result;
    params[0] = calls;
    const TOutgoingCallResult batched = CallPeer(PeerTarget(host, port), "system.multicall", params, &result);
    // Without an answer the next attempt asks again: a plain "opendb" now
    // could still reach the service and move the plain callers' folder.
    if (batched == TOutgoingCallResult::Failed) return false;
    if (batched == TOutgoingCallResult::Ok && result.type() == XmlRpcValueType::Array && result.size() >= 2) {
        // A service that does not know the header faults it and opens plainly.
        XmlRpcValue& opened = result.checkedAt(1);
        if (opened.type() == XmlRpcValueType::Array) return true;
        int code = 0;
        fault = FaultText(opened, &code);
        if (code != HistoryRefusedFaultCode) return false;
        // A service that serves no "opendb" in a batch (an older one) refuses it.
        fault.clear();
    }
    // A service without multicall, or without "opendb" in one.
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

std::vector<THistoryAnswer> THistoryClient::WriteHistBatch(const std::string& host, int port,
                                                           const std::string& folder, std::int64_t run,
                                                           const std::vector<THistoryRecord>& records,
                                                           std::string& fault) {
    if (records.empty()) return {};
    XmlRpcValue calls;
    calls.ensureArraySize(static_cast<int>(records.size()) + 1);
    calls[0]["methodName"] = "histbatch";
    calls[0]["params"] = BatchHeaderParams(folder, run, records);
    for (size_t i = 0; i < records.size(); ++i) {
        XmlRpcValue& call = calls[static_cast<int>(i) + 1];
        call["methodName"] = "writehist";
        call["params"] = WriteHistParams(records[i]);
    }
    XmlRpcValue params, result;
    params[0] = calls;
    const TOutgoingCallResult called = batches_.Call(PeerTarget(host, port), "system.multicall", params, &result);
    if (called == TOutgoingCallResult::Failed) {
        batches_.Close();
        return {};
    }
    if (called == TOutgoingCallResult::Fault) { // a service without batches
        fault = FaultText(result);
        return THistoryService::WriteHistBatch(host, port, folder, run, records, fault);
    }
    // One answer per call after the header: an array holding the result, or
    // a fault's struct. A service that does not know the header answers it
    // with a fault and stores the rows without their identity.
    std::vector<THistoryAnswer> answers;
    const int count = result.type() == XmlRpcValueType::Array ? result.size() : 0;
    for (int i = 1; i < count && answers.size() < records.size(); ++i) {
        XmlRpcValue& one = result.checkedAt(i);
        if (one.type() == XmlRpcValueType::Array) {
            answers.push_back(THistoryAnswer::Ok);
            continue;
        }
        int code = 0;
        const std::string text = FaultText(one, &code);
        if (fault.empty()) fault = text;
        answers.push_back(code == HistoryRefusedFaultCode ? THistoryAnswer::Refused : THistoryAnswer::Fault);
    }
    // Calls the answer left out were not carried out.
    while (answers.size() < records.size())
        answers.push_back(THistoryAnswer::Fault);
    return answers;
}
