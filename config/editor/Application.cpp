#include "config/editor/Application.h"

#include <exception>

bool QuintordeskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString cls = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
        if (handler_) handler_(cls, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        const QString cls = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
        if (handler_) handler_(cls, QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}
