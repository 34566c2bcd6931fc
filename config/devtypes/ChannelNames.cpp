#include "config/devtypes/ChannelNames.h"

namespace devtypes {

QString WideToX(QString text) {
    for (QChar& c : text)
        if (c.unicode() > 255) c = u'X';
    return text;
}

QString UniqueObjName(const ProjectModel& m, QString name) {
    if (name.size() < 2) name = QStringLiteral("Unbenannt");
    for (QChar& c : name)
        if (c == u' ' || c == u':' || c == u'-') c = u'_';
    name = WideToX(name);
    // The "A" goes in front before the uniqueness check, so the name handed out
    // is the one that was checked.
    if (name.at(0) >= u'0' && name.at(0) <= u'9') name.prepend(u'A');
    return NumberedName(name, [&m](const QString& n) { return m.DevList.contains(n) || m.ObjList.contains(n); });
}

} // namespace devtypes
