// Lumara, the visualisation client: Lumara [engine address[:port]]

#include "client/LumaraMainF.h"
#include "client/SingleInstance.h"

#include "common/qt/QtTranslations.h"
#include "common/qt/SettingsStore.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM (the configuration program's close request at its end) closes the window as
// the user would: the client signs off and stores its settings.
int closeRequest[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(closeRequest[1], &byte, 1);
}

void closeOnTerminate(QWidget& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, closeRequest) != 0) return;
    auto* notifier = new QSocketNotifier(closeRequest[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(closeRequest[0], &byte, 1);
        notifier->setEnabled(false);
        window.close();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallQtTranslations(app);
    const QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QApplication::setApplicationName(title);
    // one client per user and settings folder
    const QByteArray folder = QCryptographicHash::hash(SettingsKey::userFolder().toUtf8(), QCryptographicHash::Sha1);
    SingleInstance instance(title + u'-' + QString::number(::getuid()) + u'-' +
                            QString::fromLatin1(folder.toHex().left(12)));
    if (instance.otherRunning()) return 0;

    const QStringList args = QCoreApplication::arguments();
    TLumaraMainF window(QCoreApplication::applicationDirPath(), args.size() > 1 ? args.at(1) : QString());
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    if (!window.libraryBound()) return 1;
    closeOnTerminate(window);
    window.show();
    return app.exec();
}
