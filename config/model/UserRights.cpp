/*
 * Converts a user's view rights between the stored text and a list, and checks a proposed user
 * name against the other names. Composing a list and parsing the result gives the same rights
 * back, as long as no view name holds '&'.
 */
#include "config/model/UserRights.h"

#include "common/qt/TextFields.h"

namespace quintor {

std::vector<ViewRight> ParseUserViews(const QString& views) {
    std::vector<ViewRight> rights;
    for (int n = 1;; ++n) {
        const QString field = GetCharField(n, views, u'&');
        if (field.isEmpty()) break;
        // "Keller:0" gives view "Keller" without input. QString::left returns the whole string for
        // a negative count, so the size check makes a one-character field yield an empty view
        // name.
        rights.push_back({field.size() >= 2 ? field.left(field.size() - 2) : QString(), !field.endsWith(u'0')});
    }
    return rights;
}

QString ComposeUserViews(const std::vector<ViewRight>& rights) {
    QString text;
    for (const ViewRight& r : rights)
        text += r.view + (r.input ? QStringLiteral(":1") : QStringLiteral(":0")) + u'&';
    return text;
}

QString UserNameRefusal(const QString& name, const QStringList& others) {
    const QString t = name.trimmed();
    if (t.isEmpty()) return QStringLiteral("Der Benutzername darf nicht leer sein.");
    if (t.contains(u';') || t.contains(u'#'))
        return QStringLiteral("Der Benutzername darf die Zeichen ';' und '#' nicht enthalten.");
    for (const QString& o : others)
        if (o.compare(t, Qt::CaseInsensitive) == 0) return QStringLiteral("Diesen Benutzer gibt es schon.");
    return {};
}

} // namespace quintor
