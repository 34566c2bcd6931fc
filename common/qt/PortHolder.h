// Who listens on a TCP port of this machine (both window programs: the configuration
// program's start of its engine, the client's look at the engine it reaches): the kernel's socket tables give the
// listening socket, the process folders its process, its program name and arguments.
// An engine that answers on the port is ours only when its process is the child we
// started; an engine found running is this project's only when it runs this
// project's engine file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

struct PortHolder {
    bool tablesRead = false; // the socket tables could be read (else nothing is known)
    bool listening = false;  // a socket listens on the port (any address, IPv4 or IPv6)
    pid_t pid = 0;           // its process; 0 when no readable process holds it
    QString program;         // the process's program name ("Dravix", "python3" ...)
    QString engineFile;      // an engine's engine file (absolute), from its arguments

    // Known to be held by a process other than pid (a listener of another
    // process, or of one whose descriptors this program may not read).
    bool heldByOtherThan(pid_t own) const { return tablesRead && listening && pid != own; }
    // The project an engine runs: its engine file's name without the extension
    // ("demo" for demo.QVP); empty for any other program or an unknown file.
    QString engineProject() const;
    // An engine whose engine file is file (both compared as absolute, canonical paths).
    bool runsEngineFile(const QString& file) const;
    // "die Dravix des Projekts „demo“ (Prozess 4711)", "das Programm „python3“ (Prozess
    // 4711)" or "ein anderes Programm" (as the object of "dort empfängt schon").
    QString description() const;
};

// Looks the port up now (reads /proc; a few milliseconds, no waiting on anyone).
PortHolder FindPortHolder(int port);
// The ports a process of this user listens on (TCP, any address), in ascending
// order; none when its descriptors cannot be read.
QList<int> ListeningPorts(pid_t pid);
// A connection still holds port on this machine, with nothing listening on it (one
// that ended a moment ago waits up to a minute, TIME-WAIT): a new listener may not
// bind it until then.
bool EndedConnectionHolds(int port);

// The process listening on the local socket file path (the client's single-instance
// channel), in the same terms: its program and, from its arguments, the engine file
// it was given. It is asked by a connect, closed again at once without a word (the
// listener sees a connection that ends).
PortHolder FindLocalSocketHolder(const QString& path);

