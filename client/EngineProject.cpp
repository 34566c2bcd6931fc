#include "client/EngineProject.h"

#include "common/qt/PortHolder.h"
#include "common/qt/QtNumbers.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace lumara {

bool IsThisComputer(const QString& host) {
    QString h = host.trimmed();
    if (h.startsWith(QStringLiteral("http://"))) h = h.mid(7);
    if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    if (!address.setAddress(h)) return false; // a name: not looked up here
    if (address.isLoopback()) return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return own.contains(address);
}

EngineProjectSeen TEngineProject::look(const QString& host, int port) const {
    EngineProjectSeen seen;
    QString h = host;
    if (const qsizetype colon = h.lastIndexOf(u':'); colon >= 0 && h.count(u':') == 1) {
        if (const auto given = ParsePortText(h.mid(colon + 1))) port = *given;
        h.truncate(colon);
    }
    if (port <= 0 || !IsThisComputer(h)) return seen;
    const PortHolder holder = FindPortHolder(port);
    seen.project = holder.engineProject();
    // Only an engine known to run another file is another project's: an unreadable
    // process (another user's) is not taken for one.
    seen.other = !expected_.isEmpty() && !seen.project.isEmpty() && !holder.runsEngineFile(expected_);
    return seen;
}

QString ClientTitle(const EngineProjectSeen& seen) {
    return seen.project.isEmpty() ? QStringLiteral("Lumara")
                                  : QStringLiteral("Lumara - Projekt „%1“").arg(seen.project);
}

QString OtherProjectText(const EngineProjectSeen& seen, const QString& peer, const QString& expectedFile) {
    return QStringLiteral("%1 führt das Projekt „%2“ aus, nicht „%3“")
        .arg(peer, seen.project, QFileInfo(expectedFile).completeBaseName());
}

} // namespace lumara
