// The door table is the one list of the served methods: what the engine
// serves and what engine/MANUAL.md's table of doors shows follow it, both ways.

#include "engine/rpc/EngineRpc.h"
#include "engine/rpc/served/DoorTable.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

std::vector<std::string> SortedNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> DoorTableNames() {
    std::vector<std::string> names;
    for (const std::string_view name : ServedMethodNames())
        names.emplace_back(name);
    return SortedNames(names);
}

// A method the engine registers without a row in the table, or a row whose
// method it does not register, fails here.
TEST(DoorTable, TheEngineServesExactlyTheTablesMethods) {
    TEngineRpc rpc;
    XmlRpcValue list;
    rpc.Server().listMethodNames(list);
    std::vector<std::string> served;
    for (int i = 0; i < list.size(); ++i) {
        const std::string name = list[i].asString();
        if (name.rfind("system.", 0) != 0) served.push_back(name);
    }
    EXPECT_EQ(SortedNames(served), DoorTableNames());
}

std::string TrimmedCell(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the manual's table of doors: its cells, trimmed.
std::vector<std::vector<std::string>> ReadmeDoorRows(const std::string& readme) {
    std::istringstream lines(readme);
    std::string line;
    while (std::getline(lines, line) && TrimmedCell(line).rfind("| method | door |", 0) != 0) {
    }
    std::getline(lines, line); // |---|
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line) && TrimmedCell(line).rfind('|', 0) == 0) {
        std::vector<std::string> cells;
        std::istringstream parts(TrimmedCell(line).substr(1));
        std::string cell;
        while (std::getline(parts, cell, '|'))
            cells.push_back(TrimmedCell(cell));
        rows.push_back(cells);
    }
    return rows;
}

const std::pair<const char*, TDoor> kDoorWords[] = {
    {"open", TDoor::Open},
    {"control", TDoor::Control},
    {"values within the user's rights", TDoor::Values},
    {"every right", TDoor::EveryRight},
    {"callback peer", TDoor::CallbackPeer},
};

// The door a manual cell names by its first words ("open (...)", "every right, and ...").
std::string DoorWordsOf(const std::string& cell) {
    for (const auto& [words, door] : kDoorWords)
        if (cell.rfind(words, 0) == 0) return words;
    return "?";
}

std::string DoorWords(TDoor door) {
    for (const auto& [words, each] : kDoorWords)
        if (each == door) return words;
    return "closed";
}

// The refusal as the manual writes it.
std::string RefusalText(const TDoorRow& row) {
    if (row.Door == TDoor::Open) return "";
    switch (row.Refusal.Kind) {
    case TRefusal::TKind::NotAllowed:
        return "fault \"<method>: caller not allowed (<address>)\"";
    case TRefusal::TKind::NotAccepted:
        return "fault \"<method>: caller not accepted\"";
    case TRefusal::TKind::Text:
        return "\"" + std::string(row.Refusal.Text) + "\"";
    case TRefusal::TKind::Number:
        return std::to_string(row.Refusal.Number);
    }
    return "?";
}

// Every name, code, door, thread and refusal of the manual's table is the
// door table's, and every row of the door table is shown: a row added, changed
// or dropped on one side only fails here.
TEST(DoorTable, TheManualShowsTheDoorTable) {
    const std::string readme = EngineTest::ReadFile(std::string(HA_SOURCE_DIR) + "/engine/MANUAL.md");
    const auto rows = ReadmeDoorRows(readme);
    ASSERT_GE(rows.size(), 5u) << "no table \"| method | door |\" in engine/MANUAL.md";
    const std::regex quoted("[\"`]([^\"`]+)[\"`]");
    const std::regex codes("(\\d+)( to (\\d+))?");
    std::set<std::string> names;
    std::set<const TDoorRow*> shown;
    for (const auto& cells : rows) {
        ASSERT_EQ(cells.size(), 4u) << cells.front();
        const std::string& what = cells[0];
        // The calls the manual row stands for: each name, with each code it lists.
        std::vector<std::pair<std::string, XmlRpcValue>> calls; // label, params
        std::vector<std::string> rowNames;
        for (auto m = std::sregex_iterator(what.begin(), what.end(), quoted); m != std::sregex_iterator(); ++m)
            rowNames.push_back((*m)[1]);
        ASSERT_FALSE(rowNames.empty()) << what;
        const std::string rest = std::regex_replace(what, quoted, "");
        for (const std::string& name : rowNames) {
            names.insert(name);
            bool coded = false;
            for (auto m = std::sregex_iterator(rest.begin(), rest.end(), codes); m != std::sregex_iterator(); ++m) {
                for (const std::string& code : {(*m)[1].str(), (*m)[3].str()}) {
                    if (code.empty()) continue;
                    XmlRpcValue params;
                    params[0] = std::stoi(code);
                    calls.emplace_back(name + " " + code, params);
                }
                coded = true;
            }
            if (!coded || rest.find("codes not listed") != std::string::npos) {
                XmlRpcValue params;
                params[0] = "x"; // no code: only a row without codes takes it
                calls.emplace_back(name, params);
            }
        }
        for (const auto& [call, params] : calls) {
            const TDoorRow& row = DoorRowOf(call.substr(0, call.find(' ')), params);
            ASSERT_NE(row.Door, TDoor::Closed) << call << ": no row in the door table";
            shown.insert(&row);
            EXPECT_EQ(DoorWordsOf(cells[1]), DoorWords(row.Door)) << call;
            EXPECT_EQ(cells[2], row.Run == TRun::WhereParsed ? "I/O thread" : "server thread") << call;
            EXPECT_EQ(cells[3], RefusalText(row)) << call;
        }
    }
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), DoorTableNames());
    for (const TDoorRow& row : DoorRows())
        EXPECT_TRUE(shown.count(&row)) << row.Method << " " << row.FirstCode << ": not in the manual's table";
}

} // namespace
