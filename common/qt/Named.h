// An object with its object name (what tests and the window wiring find it by), made
// and named in one expression: Named(new QPushButton(u"&OK"_s, this), u"OKBtn"_s).
#pragma once

#include <QObject>
#include <QString>

template <class T>
T* Named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}
