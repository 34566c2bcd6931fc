#pragma once
// "gettimetable" and "settimetable": object time tables for programs other
// than the visualisation client.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <memory>
#include <string>

struct TObjTimeTable;

// "gettimetable": [selector] -> [text]. The selector is an object name, a
// variable index (the variable's owner, answered by value-variable index),
// "*ALL" or "*ALLIDX"; the answer holds "{Object:<name>, Item:value;weekday
// bits;time;duration...}" blocks joined by "%07", empty when nothing matched.
class xmlgetTimeTable : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlgetTimeTable(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("gettimetable", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "settimetable": ["Object:<selector>,Action:<letter>,Item:value;weekday
// bits;time;duration,..."] -> ["OK"] or ["ERROR"]. Action D disables the
// matching entries, N adds the ones that match none, any other letter changes
// the matching ones (a disabled entry stays in memory and is reused by N).
// The object's table changes at once; ObjTT.TCF is then written from all
// objects' tables; "ERROR" when it cannot be written.
class xmlsetTimeTable : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlsetTimeTable(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("settimetable", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// The answer of "gettimetable"; the caller holds the tables.
std::string TimeTableItemText(std::string selector);

// A "settimetable" request applied to the object's table and published: the
// answer so far and the new text of ObjTT.TCF (empty: nothing to write).
struct TTimeTableEdit {
    std::string Answer;
    std::string FileText;
    // What to put back when the file cannot be written: the object's index,
    // the table published by the edit and the one it replaced.
    int ObjectIndex = -1;
    std::shared_ptr<TObjTimeTable> Published;
    std::shared_ptr<TObjTimeTable> Replaced;
};
// The caller holds the tables, ObjTimeTablesMutex and the values.
TTimeTableEdit EditTimeTable(std::string request);
// Writes the file of an edit that succeeded; the final answer.
std::string SaveTimeTableEdit(const TTimeTableEdit& edit);
// After a failed write: the object gets its old table back unless another
// writer has replaced the edited one since. The caller holds the tables.
void UndoTimeTableEdit(const TTimeTableEdit& edit);
