#include "engine/rpc/outgoing/HistoryClient.h"

#include "engine/rpc/outgoing/PeerCall.h"

using XmlRpc::XmlRpcValue;

bool THistoryClient::OpenDb(const std::string& host, int port, const std::string& folder) {
    XmlRpcValue params;
    params[0] = folder;
    return CallPeer(PeerTarget(host, port), "opendb", params) == TPeerCallResult::Ok;
}

bool THistoryClient::WriteHist(const std::string& host, int port, const THistoryRecord& record) {
    XmlRpcValue values;
    values[0] = static_cast<int>(record.Time);
    values[1] = record.Name;
    values[2] = record.Kind;
    values[3] = record.Value;
    values[4] = record.Text;
    values[5] = record.Source;
    XmlRpcValue params;
    params[0] = values;
    return CallPeer(PeerTarget(host, port), "writehist", params) == TPeerCallResult::Ok;
}
