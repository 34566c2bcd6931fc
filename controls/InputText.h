// Asks for one text on the general input dialog, placed at the mouse (wholly on
// the screen).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class TEingabeF;

// dialogKind is the dialog's own input kind (the prompt kinds are mapped by the
// caller). OK: text := the entry without trailing blanks and control characters,
// true. Any other close: text is cleared, false.
bool InputText(TEingabeF& dialog, const QString& caption, const QString& label, QString& text, int dialogKind,
               int length);

// Where a window of that size goes at wanted so that it lies wholly in available
// (its left and top edges win when it is larger).
QPoint PlacedOnScreen(const QSize& size, QPoint wanted, const QRect& available);

// The height of the desktop's task bar: the part of the screen its available
// area leaves out at the bottom; 0 when there is none.
int TaskbarHeight();

// True while the key (a Qt key code) is held down, as far as this program saw.
bool IsKeyDown(int key);
