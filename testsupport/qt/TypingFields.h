// The controls of a window a person types into (fields, lists, tables, memos) that
// are shown and enabled, in the window's child order, each with a short description
// for failure output.
#pragma once

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

inline QList<QWidget*> TypingFields(const QWidget& window) {
    QList<QWidget*> fields;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool typing = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
        if (typing && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) fields << w;
    }
    return fields;
}

inline QString FieldName(const QWidget& field) {
    const QString name = field.objectName().isEmpty() && field.parentWidget()
                             ? field.parentWidget()->objectName() + u'/'
                             : QString();
    return name + field.metaObject()->className() + u' ' + field.objectName();
}
