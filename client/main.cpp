// Lumara, the visualisation client: Lumara [engine address[:port]]

#include "client/LumaraMainF.h"
#include "client/SingleInstance.h"

#include "common/qt/QtTranslations.h"
#include "common/qt/SettingsStore.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <memory>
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
        window.close(); // the window signs off, then ends the program
    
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
    std::unique_ptr<TLumaraMainF> window;
    QObject::connect(&instance, &SingleInstance::otherRunning, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&instance, &SingleInstance::alone, &app, [&app, &window, &instance] {
        const QStringList args = QCoreApplication::arguments();
        window = std::make_unique<TLumaraMainF>(QCoreApplication::applicationDirPath(),
                                                args.size() > 1 ? args.at(1) : QString());
        TLumaraMainF* main = window.get();
        QObject::connect(&instance, &SingleInstance::raiseRequested, main, [main] {
            main->showNormal();
            main->raise();
            main->activateWindow();
        });
        if (!main->libraryBound()) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(main, &TLumaraMainF::closed, &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        closeOnTerminate(*main);
        main->show();
    });
    QTimer::singleShot(0, &instance, &SingleInstance::probe);
    return app.exec();
}
