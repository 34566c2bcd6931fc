/*
 * Works out what a rights text permits on views and, through them, on objects. ViewRightOf reads
 * the text for one view name, and the other functions ask it while walking the view table.
 * VisibleObjects takes EngineLock itself and calls the functions that expect it to be held.
 */
#include "engine/rpc/served/ViewRights.h"

#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/ViewTable.h"

#include <shared_mutex>

TViewRight ViewRightOf(std::string_view rights, std::string_view viewName) {
    TViewRight right;
    // A text of nothing but '&' and spaces counts as empty and gives everything.
    if (rights.find_first_not_of("& ") == std::string_view::npos) return {true, true};
    size_t start = 0;
    while (start <= rights.size()) {
        const size_t end = std::min(rights.find('&', start), rights.size());
        const std::string_view entry = rights.substr(start, end - start);
        // Splitting at the last colon lets a view name contain one: "Hall:East:0" is the view
        // "Hall:East", display only.
        const size_t colon = entry.rfind(':');
        if (colon != std::string_view::npos && entry.substr(0, colon) == viewName) {
            right.Listed = true;
            // Only a '0' right after the colon withholds input, so "Hall:" gives it too. Repeated
            // entries add up: "Hall:0&Hall:1" lists the view with input.
            if (colon + 1 >= entry.size() || entry[colon + 1] != '0') right.Input = true;
        }
        start = end + 1;
    }
    return right;
}

bool InputInEveryView(std::string_view rights) {
    for (int i = 0; i < ViewCapacity(); ++i)
        if (const TRtView* view = ViewAt(i))
            if (!ViewRightOf(rights, ViewName(*view)).Input) return false;
    return true;
}

namespace {

bool PlacedInView(const TRtObject& object, const std::string& viewName) {
    for (const std::string& line : object.ViewFields.get().PLLines) {
        // An empty line ends the place lines; later ones are not looked at.
        if (line.empty()) break;
        if (StrField(line, 1, ';') == viewName) return true;
    }
    return false;
}

bool ListedInView(const TRtView& view, int objectIndex) {
    for (const TRtViewRow& row : view.Rows)
        if (row.ObjectIndex == objectIndex) return true;
    return false;
}

} // namespace

bool ObjectInViewsOf(std::string_view rights, const TRtObject& object, bool input) {
    for (int i = 0; i < ViewCapacity(); ++i) {
        const TRtView* view = ViewAt(i);
        if (view == nullptr) continue;
        const std::string name = ViewName(*view);
        const TViewRight right = ViewRightOf(rights, name);
        if (!right.Listed || (input && !right.Input)) continue;
        if (PlacedInView(object, name) || ListedInView(*view, object.Index)) return true;
    }
    return false;
}

std::shared_ptr<const std::vector<bool>> VisibleObjects(const std::string& rights) {
    std::shared_lock lock(EngineLock);
    // Null stands for every object, including those placed in no view. A project without views
    // also ends here, as no view fails the test.
    if (InputInEveryView(rights)) return nullptr;
    // Starts all false, so an index without an object stays unreadable.
    auto objects = std::make_shared<std::vector<bool>>(ObjTable.size());
    for (std::size_t i = 0; i < ObjTable.size(); ++i)
        if (const TRtObject* object = ObjectAt(static_cast<int>(i))) (*objects)[i] = ObjectInViewsOf(rights, *object, false);
    return objects;
}
