#pragma once
// A client user's view rights as the project writes them: entries of a view
// name, ':' and "1" (input) or "0" (display only), joined by '&'. An empty
// rights text gives every view with input, as the client shows it. Several
// users' texts joined by '&' give what any of them may.

#include "engine/core/Records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TViewRight {
    bool Listed = false; // the view may be shown
    bool Input = false;  // and takes input
};

TViewRight ViewRightOf(std::string_view rights, std::string_view viewName);

// Input in every view of the project. The caller holds EngineLock (shared).
bool InputInEveryView(std::string_view rights);

// The object is placed in (or listed by) a view the rights list, or one they
// give input to when input is asked. The caller holds EngineLock (shared).
bool ObjectInViewsOf(std::string_view rights, const TRtObject& object, bool input);

// The objects (by index) a user with these rights may read, as the pushes to
// its client follow them; null when the rights give input in every view
// (every object). Takes EngineLock (shared).
std::shared_ptr<const std::vector<bool>> VisibleObjects(const std::string& rights);
