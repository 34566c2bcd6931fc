// Which project the engine the client reaches runs, when that engine runs on this
// computer (the process listening on its port and the engine file it was started
// on), and whether it is the project the client was started for: the
// configuration program names its project's engine file, so that its client
// never shows another project's engine (the demo's, say) as that project.
#pragma once

#include <QString>
#include <QStringList>

namespace lumara {

struct EngineProjectSeen {
    QString project;   // the project the engine at the address runs; empty when not known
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
// The addresses the engine's pushes come from: its own, and for an engine on this
// computer, the one it sends from to where the client listens (the own address
// when it is another of this computer's, else loopback). ';' between.
QString PushSenders(const QStringList& engineAddresses, const QString& ownAddress);
// Whether two engine file names name the same file (empty names none).
bool SameEngineFile(const QString& a, const QString& b);
// Whether the host (name or address) is this computer.
bool IsThisComputer(const QString& host);

} // namespace lumara
