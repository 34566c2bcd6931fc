// The view rights of a visualisation user ("Wohnen:1&Keller:0&": view, ':', 1
// when input is allowed, '&') and the checks of user names.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quintor {

struct ViewRight {
    QString view;
    bool input = false;
    friend bool operator==(const ViewRight&, const ViewRight&) = default;
};

// Fields at '&' up to the first empty one; each without its last two characters,
// with input unless the last character is '0'.
std::vector<ViewRight> ParseUserViews(const QString& views);
QString ComposeUserViews(const std::vector<ViewRight>& rights);

// Why a user name cannot be taken ("" when it can): empty, holding ';' or '#' (which
// would cut the stored user line or the engine's sign-on reply), or the name of another user (letter case
// ignored). others: the names of the other users.
QString UserNameRefusal(const QString& name, const QStringList& others);

} // namespace quintor
