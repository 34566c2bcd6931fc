// Which project the engine the client reaches runs, when that engine runs on this
// computer (the process listening on its port and the engine file it was started
// on), and whether it is the project the client was started for: the
// configuration program names its project's engine file, so that its client
// never shows another project's engine (the demo's, say) as that project.
#pragma once

#include "common/qt/EngineAddress.h"

#include <QString>
#include <QStringList>

struct PortHolder;

namespace lumara {

struct EngineProjectSeen {
    QString project;   // the project the engine at the address runs; empty when not known
    QString engineFile; // its engine file, when the project is known
    bool other = false; // started for a project, and the engine there runs another one
};

class TEngineProject {
public:
    // The engine file the client was started for (empty: any engine will do).
    void expect(const QString& engineFile) { expected_ = engineFile; }
    const QString& expected() const { return expected_; }
    // Looks now at the engine listening at host (a "host:port" text wins over port):
    // only an address of this computer can be looked at; a few milliseconds.
    EngineProjectSeen look(const QString& host, int port) const;

private:
    QString expected_;
};

// The project a client started for an engine file is for ("Haus" for
// ".../Haus.QVE"; empty: none).
QString ExpectedProject(const QString& expectedFile);
// The title: the project of the engine signed on to ("Lumara - Projekt „demo“";
// "Lumara" when not known), or, not signed on, the project the client is for,
// marked as not connected ("Lumara - Projekt „Haus“ (nicht verbunden)"; "Lumara"
// for none): never the project of an engine the client is not signed on to.
QString ClientTitle(const EngineProjectSeen& seen, const QString& expectedFile, bool signedOn);
// The status while another project's engine answers where the client's engine is
// expected: "Zentrale: „demo“ statt „Haus“" (the engine's address
// stands beside it).
QString OtherProjectText(const EngineProjectSeen& seen, const QString& expectedFile);
// A refused hand-over in the status, its verdict first so that it stays when the
// text is cut: "Abgelehnt: Wechsel zu 127.0.0.1:2111, dort läuft „B“ statt „A“".
QString RefusedHandOverText(const QString& asked, const QString& why);
// The addresses the engine's pushes come from: its own, and for an engine on this
// computer, the one it sends from to where the client listens (the own address
// when it is another of this computer's, else loopback). ';' between.
QString PushSenders(const QStringList& engineAddresses, const QString& ownAddress);
// What a client signed on to its engine does with another engine a later start
// hands over: only one that answers and runs the project asked for is followed by
// itself; one known not to answer, or to run another project, is refused (reason
// says why); any other (on another computer, a process not readable, no project
// asked for) is followed only when the user agrees.
struct HandOverJudged {
    enum Verdict { Follow, Ask, Refuse };
    Verdict verdict = Ask;
    QString reason;  // a refusal's: "dort antwortet keine Zentrale", "dort läuft „B“ statt „A“"
    QString project; // the project the engine there runs, when known
};
// local: the address is this computer's; there: who listens on its port;
// askedFile: the engine file asked for (the later start's, else the client's own;
// empty: none).
HandOverJudged JudgeHandOver(bool local, const PortHolder& there, const QString& askedFile);
// The same for the engine at host (a "host:port" text wins over port), looked at now.
HandOverJudged JudgeHandOver(const QString& host, int port, const QString& askedFile);

// Whether two engine file names name the same file (empty names none).
bool SameEngineFile(const QString& a, const QString& b);

} // namespace lumara
