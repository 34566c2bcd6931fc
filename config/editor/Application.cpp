#include "config/editor/Application.h"

#include <exception>

namespace quintor {

namespace {

// The window's class as the user reads it in the message, without the program's namespace.
QString ClassName(const QObject& o) {
    return QString::fromLatin1(o.metaObject()->className()).section(QStringLiteral("::"), -1);
}

} // namespace

bool QuintordeskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString cls = receiver ? ClassName(*receiver) : QString();
        if (handler_) handler_(cls, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        const QString cls = receiver ? ClassName(*receiver) : QString();
        if (handler_) handler_(cls, QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

} // namespace quintor
