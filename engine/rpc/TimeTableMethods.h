#pragma once
// "gettimetable" and "settimetable": object time tables for programs other
// than the visualisation client.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

// "gettimetable": [selector] -> [text]. The selector is an object name, a
// variable index (the variable's owner, answered by value-variable index),
// "*ALL" or "*ALLIDX"; the answer holds "{Object:<name>, Item:value;weekday
// bits;time;duration...}" blocks joined by "%07", empty when nothing matched.
class xmlgetTimeTable : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlgetTimeTable(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("gettimetable", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "settimetable": ["Object:<selector>,Action:<letter>,Item:value;weekday
// bits;time;duration,..."] -> ["OK"] or ["ERROR"]. Action D disables the
// matching entries, N adds the ones that match none, any other letter changes
// the matching ones. The result is written to ObjTT.TCF, which the scheduler
// takes over at its next 5-second step; "ERROR" also when it cannot be written.
class xmlsetTimeTable : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlsetTimeTable(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("settimetable", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// The answer of "gettimetable"; the caller holds the tables.
std::string TimeTableItemText(std::string selector);

// A "settimetable" request applied to a copy of the object's table: the
// answer so far and the new text of ObjTT.TCF (empty: nothing to write).
struct TTimeTableEdit {
    std::string Answer;
    std::string FileText;
};
// The caller holds the tables and the values.
TTimeTableEdit EditTimeTable(std::string request);
// Writes the file of an edit that succeeded; the final answer.
std::string SaveTimeTableEdit(const TTimeTableEdit& edit);
