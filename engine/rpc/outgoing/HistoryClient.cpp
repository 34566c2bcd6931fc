#include "engine/rpc/outgoing/HistoryClient.h"

#include "engine/rpc/outgoing/OutgoingCall.h"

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

THistoryAnswer AnswerOf(TOutgoingCallResult result) {
    switch (result) {
    case TOutgoingCallResult::Ok: return THistoryAnswer::Ok;
    case TOutgoingCallResult::Fault: return THistoryAnswer::Fault;
    case TOutgoingCallResult::Failed: break;
    }
    return THistoryAnswer::NoAnswer;
}

} // namespace

bool THistoryClient::OpenDb(const std::string& host, int port, const std::string& folder) {
    XmlRpcValue params;
    params[0] = folder;
    return CallPeer(PeerTarget(host, port), "opendb", params) == TOutgoingCallResult::Ok;
}

THistoryAnswer THistoryClient::WriteHist(const std::string& host, int port, const THistoryRecord& record) {
    return AnswerOf(CallPeer(PeerTarget(host, port), "writehist", WriteHistParams(record)));
}

std::vector<THistoryAnswer> THistoryClient::WriteHistBatch(const std::string& host, int port,
                                                           const std::vector<THistoryRecord>& records) {
    if (records.size() < 2) return THistoryService::WriteHistBatch(host, port, records);
    XmlRpcValue calls;
    for (size_t i = 0; i < records.size(); ++i) {
        XmlRpcValue call;
        call["methodName"] = "writehist";
        call["params"] = WriteHistParams(records[i]);
        calls[static_cast<int>(i)] = call;
    }
    XmlRpcValue params, result;
    params[0] = calls;
    const TOutgoingCallResult called = CallPeer(PeerTarget(host, port), "system.multicall", params, &result);
    if (called == TOutgoingCallResult::Failed) return {};
    if (called == TOutgoingCallResult::Fault) return THistoryService::WriteHistBatch(host, port, records);
    // One answer per call: an array holding the result, or a fault's struct.
    std::vector<THistoryAnswer> answers;
    const int count = result.type() == XmlRpcValueType::Array ? result.size() : 0;
    for (int i = 0; i < count && answers.size() < records.size(); ++i)
        answers.push_back(result.checkedAt(i).type() == XmlRpcValueType::Array ? THistoryAnswer::Ok
                                                                                 : THistoryAnswer::Fault);
    // Calls the answer left out were not carried out.
    while (answers.size() < records.size())
        answers.push_back(THistoryAnswer::Fault);
    return answers;
}
