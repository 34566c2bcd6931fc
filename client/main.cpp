// Lumara, the visualisation client: Lumara [engine address[:port]]

#include "client/LumaraMainF.h"
#include "client/SingleInstance.h"

#include "common/qt/SettingsStore.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include <unistd.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    window.show();
    return app.exec();
}
