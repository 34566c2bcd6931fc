#include "engine/rpc/served/ViewRights.h"

#include "engine/core/ViewTable.h"

TViewRight ViewRightOf(std::string_view rights, std::string_view viewName) {
    TViewRight right;
    if (rights.find_first_not_of("& ") == std::string_view::npos) return {true, true};
    size_t start = 0;
    while (start <= rights.size()) {
        const size_t end = std::min(rights.find('&', start), rights.size());
        const std::string_view entry = rights.substr(start, end - start);
        const size_t colon = entry.rfind(':');
        if (colon != std::string_view::npos && entry.substr(0, colon) == viewName) {
            right.Listed = true;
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
