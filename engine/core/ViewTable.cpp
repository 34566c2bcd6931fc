/*
 * Turns the lines of the views section into view records, one line per call. A plain line fills
 * the next slot, and a "-" line adds its text or row to the view filled last, so lines must come
 * in file order after the table was sized. The slot counter lives beside the table and both are
 * reset together.
 */
#include "engine/core/ViewTable.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/EngineFileReaders.h"

std::vector<std::unique_ptr<TRtView>> ViewTable;

namespace {

// Items a row keeps at most: a broken item count cannot claim more memory
// than a generous row needs.
constexpr int kMaxRowItems = 4096;

// Views taken from the current section; the last one taken receives the "-" lines.
int ViewsRead = 0;

TRtView* CurrentView() {
    // ViewsRead counts from 1, so 0 means that no view can take the line yet.
    if (ViewsRead == 0 || ViewsRead > ViewCapacity()) return nullptr;
    return ViewTable[static_cast<std::size_t>(ViewsRead - 1)].get();
}

// Fields count from 1: "12;2;5;7" gives object 12 and the items 5 and 7. Rows beyond the announced
// count are dropped.
void ReadRow(TRtView& view, std::string_view value) {
    if (static_cast<int>(view.Rows.size()) >= view.RowCount) return;
    const std::string text(value);
    TRtViewRow row;
    row.ObjectIndex = StringToInt(StrField(text, 1, ';'));
    row.ItemCount = std::clamp(StringToInt(StrField(text, 2, ';')), 0, kMaxRowItems);
    row.Items.resize(static_cast<std::size_t>(row.ItemCount));
    for (int k = 0; k < row.ItemCount; ++k)
        row.Items[static_cast<std::size_t>(k)] = StringToInt(StrField(text, k + 3, ';'));
    view.Rows.push_back(std::move(row));
}

// The text after the key and the one character that follows it.
std::string_view ValueAfter(std::string_view line, std::size_t keyLength) {
    // keyLength includes the leading "-": for "-ObjCnt=3" it is 7, and the text from position 8 is
    // "3". A line that ends at the key or its separator gives an empty text.
    return keyLength + 1 >= line.size() ? std::string_view() : line.substr(keyLength + 1);
}

} // namespace

const TRtView* ViewAt(int index) {
    if (index < 0 || index >= ViewCapacity()) return nullptr;
    return ViewTable[static_cast<std::size_t>(index)].get();
}

std::string ViewName(const TRtView& view) {
    return StrField(view.Line, 1, ';');
}

void BeginViewTable(int capacity) {
    FreeViewTable();
    // A negative count becomes 0, as the cast would turn it into a huge size.
    ViewTable.resize(static_cast<std::size_t>(std::max(capacity, 0)));
}

void ReadViewLine(std::string_view line) {
    if (line.empty()) return;
    if (line.front() != '-') {
        if (ViewsRead >= ViewCapacity()) return;
        auto view = std::make_unique<TRtView>();
        view->Line.assign(line);
        ViewTable[static_cast<std::size_t>(ViewsRead++)] = std::move(view);
        return;
    }
    TRtView* view = CurrentView();
    if (view == nullptr) return;
    const std::string_view key = line.substr(1);
    if (key.starts_with("Vals")) {
        view->Vals.assign(ValueAfter(line, 5));
    } else if (key.starts_with("ColsW")) {
        view->ColsW.assign(ValueAfter(line, 6));
    } else if (key.starts_with("Head")) {
        // "ObjCnt" must be tested before "Obj", which is a prefix of it; otherwise the count line
        // would be read as a row.
        view->Head.assign(ValueAfter(line, 5));
    } else if (key.starts_with("ObjCnt")) {
        view->HasRows = true;
        view->RowCount = std::max(StringToInt(ValueAfter(line, 7)), 0);
        view->Rows.clear();
    } else if (key.starts_with("Obj")) {
        if (view->HasRows) ReadRow(*view, ValueAfter(line, 4));
    }
}

void FreeViewTable() {
    // Swapping with an empty temporary also gives back the vector's memory, which clear() would
    // keep.
    std::vector<std::unique_ptr<TRtView>>().swap(ViewTable);
    ViewsRead = 0;
}

void InstallViewReader(TEngineFileReaders& readers) {
    readers.Views.Reset = [] { FreeViewTable(); };
    readers.Views.Begin = [](int count) { BeginViewTable(count); };
    readers.Views.Line = [](std::string_view line) { ReadViewLine(line); };
}
