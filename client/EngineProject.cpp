/*
 * Finds out which project runs on the engine at an address and judges whether a client may move
 * there. An address is first resolved by ReadEngineAddress; only for this computer is the process
 * holding the port then looked up, and its engine file compared with the expected or asked one.
 * What cannot be looked up stays unknown, and is neither refused nor taken for another project.
 * The remaining functions turn these findings into titles, status texts and the sender list for
 * pushes.
 */
#include "client/EngineProject.h"

#include "common/qt/PortHolder.h"

#include <QFileInfo>
#include <QHostAddress>

#include <algorithm>

namespace lumara {

HandOverJudged JudgeHandOver(bool local, const PortHolder& there, const QString& askedFile) {
    HandOverJudged judged;
    if (!local || !there.tablesRead) return judged; // not known here: the user decides
    judged.project = there.engineProject();
    // Tested before the asked file, so a port without a listener is refused even when no project
    // was asked for.
    if (!there.listening) {
        judged.verdict = HandOverJudged::Refuse;
        judged.reason = QStringLiteral("dort antwortet keine Zentrale");
        return judged;
    }
    // Nothing to compare: the verdict keeps its default Ask, with the project name, if known,
    // already filled in for the question.
    if (askedFile.isEmpty() || judged.project.isEmpty()) return judged;
    if (there.runsEngineFile(askedFile)) {
        judged.verdict = HandOverJudged::Follow;
        return judged;
    }
    judged.verdict = HandOverJudged::Refuse;
    judged.reason =
        QStringLiteral("dort läuft „%1“ statt „%2“").arg(judged.project, ExpectedProject(askedFile));
    return judged;
}

HandOverJudged JudgeHandOver(const QString& host, int port, const QString& askedFile) {
    const EngineAddress address = ReadEngineAddress(host, port);
    const bool local = address.port > 0 && address.thisComputer;
    // For another computer no port is looked up; the empty holder is not read further, because
    // local is false and the verdict stays Ask.
    return JudgeHandOver(local, local ? FindPortHolder(address.port) : PortHolder{}, askedFile);
}

EngineProjectSeen TEngineProject::look(const QString& host, int port) const {
    EngineProjectSeen seen;
    const EngineAddress address = ReadEngineAddress(host, port);
    if (address.port <= 0 || !address.thisComputer) return seen;
    const PortHolder holder = FindPortHolder(address.port);
    seen.project = holder.engineProject();
    // The file is passed on only together with a project, so a filled engineFile implies a known
    // project.
    if (!seen.project.isEmpty()) seen.engineFile = holder.engineFile;
    // Only an engine known to run another file is another project's: an unreadable
    // process (another user's) is not taken for one.
    seen.other = !expected_.isEmpty() && !seen.project.isEmpty() && !holder.runsEngineFile(expected_);
    return seen;
}

bool SameEngineFile(const QString& a, const QString& b) {
    // Two empty names count as the same, one empty name never equals a file; without this an empty
    // name would go through the path lookup.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    const auto path = [](const QString& file) {
        const QFileInfo info(file);
        // Resolves links and relative parts, but is empty for a file that does not exist; the
        // absolute path is compared then.
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return path(a) == path(b);
}

QString ExpectedProject(const QString& expectedFile) {
    // Only the last suffix is cut: "Haus.alt.QVE" gives "Haus.alt".
    return expectedFile.isEmpty() ? QString() : QFileInfo(expectedFile).completeBaseName();
}

QString ClientTitle(const EngineProjectSeen& seen, const QString& expectedFile, bool signedOn) {
    if (signedOn)
        return seen.project.isEmpty() ? QStringLiteral("Lumara")
                                      : QStringLiteral("Lumara - Projekt „%1“").arg(seen.project);
    const QString own = ExpectedProject(expectedFile);
    return own.isEmpty() ? QStringLiteral("Lumara")
                         : QStringLiteral("Lumara - Projekt „%1“ (nicht verbunden)").arg(own);
}

QString OtherProjectText(const EngineProjectSeen& seen, const QString& expectedFile) {
    return QStringLiteral("Zentrale: „%1“ statt „%2“")
        .arg(seen.project, ExpectedProject(expectedFile));
}

QString RefusedHandOverText(const QString& asked, const QString& why) {
    // Both texts go into one arg() call, so a "%2" inside asked is not taken for a placeholder.
    return QStringLiteral("Abgelehnt: Wechsel zu %1, %2").arg(asked, why);
}

QString PushSenders(const QStringList& engineAddresses, const QString& ownAddress) {
    QStringList senders = engineAddresses;
    const bool here = std::any_of(engineAddresses.begin(), engineAddresses.end(),
                                  [](const QString& a) { return IsThisComputer(a); });
    if (here) {
        // A connection to an address of this computer goes out from that address,
        // to loopback from 127.0.0.1; no own address: the library names the one
        // towards the engine.
        const QString own = ownAddress.trimmed();
        QHostAddress address;
        QString from = QStringLiteral("127.0.0.1");
        if (address.setAddress(own) && !address.isLoopback() && IsThisComputer(own)) from = address.toString();
        if (!senders.contains(from)) senders << from;
    }
    return senders.join(u';');
}

} // namespace lumara
