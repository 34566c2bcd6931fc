/*
 * Finds out which process listens on a TCP port or local socket and describes it, using Linux's
 * /proc. For a port, the socket tables give the inodes of the listening sockets, and the
 * descriptor links of the processes lead from an inode to a pid. A local socket's pid comes from
 * the kernel through a short connect instead. Both ways end in DescribeProcess, which fills in
 * program and engine file, and on these the methods of PortHolder rely. Results are snapshots: a
 * process may end or a port change hands right after the look.
 */
#include "common/qt/PortHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// Each TCP socket of the kernel's tables: its state (0A listening, 06 an ended
// connection's wait), local port (hex after the ':') and inode (tenth column).
// False when no table could be read.
template <typename Each>
bool ForEachSocket(Each each) {
    bool read = false;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        read = true;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // The columns used are 1 (local address), 3 (state) and 9 (inode); a shorter line is
            // skipped, so the indexing below stays in range.
            if (fields.size() < 10) continue;
            const QByteArray& local = fields[1];
            const int colon = local.lastIndexOf(':');
            if (colon < 0) continue;
            bool ok = false;
            const unsigned long inode = fields[9].toULong(&ok);
            // A local address "0100007F:1F90" gives port 0x1F90 = 8080. An inode that cannot be
            // parsed is passed as 0, which the callers treat as no socket.
            each(fields[3], local.mid(colon + 1).toInt(nullptr, 16), ok ? inode : 0UL);
        }
    }
    return read;
}

// The inodes of the sockets listening on port.
std::set<unsigned long> ListeningInodes(int port, bool* tablesRead) {
    std::set<unsigned long> inodes;
    *tablesRead = ForEachSocket([&](const QByteArray& state, int local, unsigned long inode) {
        // Several sockets can listen on one port, for instance one for IPv4 and one for IPv6,
        // hence a set. Inode 0 belongs to no open descriptor and could not be traced to a process.
        if (state == "0A" && local == port && inode != 0) inodes.insert(inode);
    });
    return inodes;
}

// The inodes of the sockets a process holds open (none when its folder is not readable).
std::set<unsigned long> SocketsOf(pid_t pid) {
    std::set<unsigned long> inodes;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) return inodes;
    while (const dirent* fd = ::readdir(fds)) {
        if (fd->d_name[0] == '.') continue;
        char target[64] = {};
        // readlink writes no terminating NUL; the zeroed buffer and the size less one provide it
        // for strtoul.
        const ssize_t n = ::readlink((fdDir + '/' + fd->d_name).c_str(), target, sizeof target - 1);
        // A socket's link reads "socket:[12345]": the first 8 characters are the prefix, and
        // strtoul stops at the closing bracket. Files, pipes and other descriptors are passed
        // over.
        if (n <= 8 || std::string(target, 8) != "socket:[") continue;
        inodes.insert(std::strtoul(target + 8, nullptr, 10));
    }
    ::closedir(fds);
    return inodes;
}

// The process holding one of the sockets, 0 when none of the readable ones does.
pid_t ProcessOfSockets(const std::set<unsigned long>& inodes) {
    DIR* processes = ::opendir("/proc");
    if (!processes) return 0;
    pid_t found = 0;
    // Ends at the first process that holds one of the sockets. If a parent and its child share an
    // inherited socket, the one listed first in /proc is reported.
    while (found == 0) {
        const dirent* entry = ::readdir(processes);
        if (!entry) break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only folders with a purely numeric name are processes; "self" or "net" are skipped.
        if (pid <= 0 || *end != '\0') continue;
        const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds) continue; // another user's process, or it has just ended
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            char target[64] = {};
            const ssize_t n = ::readlink((fdDir + '/' + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 8 || std::string(target, 8) != "socket:[") continue;
            const unsigned long inode = std::strtoul(target + 8, nullptr, 10);
            if (inodes.count(inode)) {
                found = static_cast<pid_t>(pid);
                // Leaves only the inner loop, so that fds is still closed; found then ends the
                // outer one.
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return found;
}

QString ProcessFolder(pid_t pid) { return QStringLiteral("/proc/%1/").arg(pid); }

bool IsEngineFileName(const QString& argument) {
    return argument.endsWith(QLatin1String(".QVP"), Qt::CaseInsensitive) ||
           argument.endsWith(QLatin1String(".QVE"), Qt::CaseInsensitive);
}

QString Canonical(const QString& file) {
    // canonicalFilePath is empty for a file that does not exist; the cleaned absolute path then
    // still lets two spellings of a missing file compare equal.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(file).absoluteFilePath()) : canonical;
}

} // namespace

bool PortHolder::runsEngineFile(const QString& file) const {
    return !engineFile.isEmpty() && !file.isEmpty() && Canonical(engineFile) == Canonical(file);
}

QString PortHolder::engineProject() const {
    if (pid <= 0 || program != QLatin1String("Dravix") || engineFile.isEmpty()) return {};
    // Only the last extension is dropped: "haus.v2.QVP" gives "haus.v2".
    return QFileInfo(engineFile).completeBaseName();
}

// Goes from the most to the least that is known: project, program name, pid alone, nothing. An
// engine without a known engine file is named like any other program.
QString PortHolder::description() const {
    if (pid <= 0) return QStringLiteral("ein anderes Programm");
    if (const QString project = engineProject(); !project.isEmpty())
        return QStringLiteral("die Dravix des Projekts „%1“ (Prozess %2)").arg(project).arg(pid);
    if (program.isEmpty()) return QStringLiteral("ein anderes Programm (Prozess %1)").arg(pid);
    return QStringLiteral("das Programm „%1“ (Prozess %2)").arg(program).arg(pid);
}

namespace {

// The holder's program and engine file, from its process folder.
void DescribeProcess(PortHolder& holder) {
    if (holder.pid <= 0) return;
    const QString folder = ProcessFolder(holder.pid);
    const QString exe = QFileInfo(folder + QStringLiteral("exe")).symLinkTarget();
    if (!exe.isEmpty()) holder.program = QFileInfo(exe).fileName();
    // The exe link cannot be read for processes of other users, while comm usually can; the kernel
    // cuts that name to 15 characters.
    if (holder.program.isEmpty()) {
        QFile comm(folder + QStringLiteral("comm"));
        if (comm.open(QIODevice::ReadOnly)) holder.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    QFile cmdline(folder + QStringLiteral("cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = cmdline.readAll().split('\0');
        const QString cwd = QFileInfo(folder + QStringLiteral("cwd")).symLinkTarget();
        // The arguments are separated by NUL bytes. Word 0 is the program itself, and the first
        // later word with an engine extension wins.
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString word = QString::fromLocal8Bit(words[i]);
            if (!IsEngineFileName(word)) continue;
            // A relative argument is meant from the other process's working directory, not from
            // ours: "demo.QVP" with cwd "/srv/a" becomes "/srv/a/demo.QVP". If cwd cannot be read,
            // the word stays as given.
            holder.engineFile = QFileInfo(word).isAbsolute() || cwd.isEmpty() ? word : cwd + u'/' + word;
            break;
        }
    }
}

} // namespace

PortHolder FindPortHolder(int port) {
    PortHolder holder;
    const std::set<unsigned long> inodes = ListeningInodes(port, &holder.tablesRead);
    holder.listening = !inodes.empty();
    if (!holder.listening) return holder;
    // May stay 0 although the port is taken, when the holder's descriptors are not readable;
    // listening is then still true and program stays empty.
    holder.pid = ProcessOfSockets(inodes);
    DescribeProcess(holder);
    return holder;
}

QList<int> ListeningPorts(pid_t pid) {
    QList<int> ports;
    if (pid <= 0) return ports;
    const std::set<unsigned long> own = SocketsOf(pid);
    if (own.empty()) return ports;
    ForEachSocket([&](const QByteArray& state, int local, unsigned long inode) {
        // A port open for both IPv4 and IPv6 appears in both tables but is listed once.
        if (state == "0A" && own.count(inode) && !ports.contains(local)) ports << local;
    });
    std::sort(ports.begin(), ports.end());
    return ports;
}

// Goes by port and state alone, since sockets in TIME-WAIT have no inode to trace. Connections
// accepted by a listener share its port, so the result is also true beside a live listener. It is
// false when no table can be read.
bool EndedConnectionHolds(int port) {
    bool held = false;
    ForEachSocket([&](const QByteArray& state, int local, unsigned long) {
        // a connection's end (TIME-WAIT, FIN-WAIT ...), or one not ended yet: no listener
        if (state != "0A" && state != "07" && local == port) held = true;
    });
    return held;
}

PortHolder FindLocalSocketHolder(const QString& path) {
    // The kernel names the process that listens there to whoever connects: a
    // connect to a listening local socket completes at once, without its accept.
    PortHolder holder;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // The path must leave room for the terminating NUL, which the zeroed address supplies.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) return holder;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return holder;
    // No table is read here; the flag says that the look was possible, as heldByOtherThan requires
    // it.
    holder.tablesRead = true;
    // The socket does not block, so a listener with a full queue makes connect fail at once, and
    // the path then counts as not listening.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        holder.listening = true;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0) holder.pid = peer.pid;
    }
    ::close(fd);
    DescribeProcess(holder);
    return holder;
}
