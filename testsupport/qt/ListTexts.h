// The texts a list widget shows, top to bottom.
#pragma once

#include <QListWidget>
#include <QStringList>

inline QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}
