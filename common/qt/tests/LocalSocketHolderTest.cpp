// The process listening on a local socket file is found by a connect (the client's
// single-instance channel): this process while it listens, nobody once the listener
// is gone and only its file is left, nobody for a path where nothing is.

#include "common/qt/ClientInstance.h"
#include "common/qt/PortHolder.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int listenAt(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

TEST(LocalSocketHolder, TheListenerIsFoundWhileItListens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/Lumara-test");
    EXPECT_FALSE(FindLocalSocketHolder(path).listening); // nothing there

    const int fd = listenAt(QFile::encodeName(path));
    ASSERT_GE(fd, 0);
    const PortHolder found = FindLocalSocketHolder(path);
    EXPECT_TRUE(found.listening);
    EXPECT_EQ(found.pid, ::getpid());
    EXPECT_FALSE(found.program.isEmpty());
    EXPECT_TRUE(found.engineFile.isEmpty()); // started without an engine file

    ::close(fd); // the file stays behind, as after a crash
    ASSERT_TRUE(QFileInfo::exists(path));
    const PortHolder gone = FindLocalSocketHolder(path);
    EXPECT_FALSE(gone.listening);
    EXPECT_EQ(gone.pid, 0);
}

TEST(LocalSocketHolder, TheChannelNameIsPerUserAndSettingsFolder) {
    const QString name = ClientInstanceName(QStringLiteral("Lumara"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("Lumara-%1-").arg(::getuid()))) << name.toStdString();
    EXPECT_EQ(name.size(), QStringLiteral("Lumara-%1-").arg(::getuid()).size() + 12);
    EXPECT_TRUE(ClientInstanceSocket(QStringLiteral("Lumara")).endsWith(u'/' + name));
}

} // namespace
