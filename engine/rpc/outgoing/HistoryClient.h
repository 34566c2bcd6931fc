// The history database service reached over XML-RPC: "opendb" [folder] and
// "writehist" [[time, name, kind, number, text, source]], each with a client
// of its own and bounded waits, and the engine's batches: one
// "writehistrows" [folder, run, [row ...]] per batch, each row a struct that
// names its fields (seq, time, utc, name, variable, kind, value, numeric,
// text, source), over a kept-alive connection that only the history sender
// thread uses. The folder is opened by a "writehistrows" without rows, which
// leaves where other callers' plain rows go. A batch's answer is 1, or a text
// the service has for this engine's log (TakeNews). A service that serves no
// "writehistrows" gets the plain "opendb" and one "writehist" per record.

#include "engine/core/logs/HistoryService.h"
#include "engine/rpc/outgoing/OutgoingCall.h"

class THistoryClient : public THistoryService {
public:
    bool OpenDb(const std::string& host, int port, const std::string& folder, std::string& fault) override;
    THistoryAnswer WriteHist(const std::string& host, int port, const THistoryRecord& record) override;
    std::vector<THistoryAnswer> WriteHistBatch(const std::string& host, int port, const std::string& folder,
                                               std::int64_t run, const std::vector<THistoryRecord>& records,
                                               std::string& fault) override;
    std::string TakeNews() override;

private:
    // One "writehistrows" of count records on the kept-alive connection;
    // fault: the text of a fault answer, when still empty.
    THistoryAnswer WriteRows(const std::string& host, int port, const std::string& folder, std::int64_t run,
                             const THistoryRecord* records, std::size_t count, std::string& fault);

    TPeerConnection batches_; // the sender thread's
    std::string news_;        // the sender thread's
    std::string lastNews_;    // the sender thread's: the line taken last
};
