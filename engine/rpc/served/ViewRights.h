#pragma once
// A client user's view rights as the project writes them: entries of a view
// name, ':' and "1" (input) or "0" (display only), joined by '&'. An empty
// rights text gives every view with input, as the client shows it. Several
// users' texts joined by '&' give what any of them may.

#include <string>
#include <string_view>

struct TViewRight {
    bool Listed = false; // the view may be shown
    bool Input = false;  // and takes input
};

TViewRight ViewRightOf(std::string_view rights, std::string_view viewName);

// Input in every view of the project. The caller holds EngineLock (shared).
bool InputInEveryView(std::string_view rights);
