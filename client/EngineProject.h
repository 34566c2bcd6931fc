// Which project the engine the client reaches runs, when that engine runs on this
// computer (the process listening on its port and the engine file it was started
// on), and whether it is the project the client was started for: the
// configuration program names its project's engine file, so that its client
// never shows another project's engine (the demo's, say) as that project.
#pragma once

#include <QString>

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

// "Lumara" or "Lumara - Projekt „demo“".
QString ClientTitle(const EngineProjectSeen& seen);
// The status while another project's engine answers where the client's engine is
// expected: "Zentrale 127.0.0.1:2110 führt das Projekt „demo“ aus, nicht „Haus“".
QString OtherProjectText(const EngineProjectSeen& seen, const QString& peer, const QString& expectedFile);
// Whether the host (name or address) is this computer.
bool IsThisComputer(const QString& host);

} // namespace lumara
