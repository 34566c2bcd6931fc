/*
 * Runs the text dialog at the mouse and hands back the trimmed entry, with small desktop and
 * keyboard queries beside it. InputText fills a request, calls the dialog's Init, moves the dialog
 * and runs it through ExecModal, so an installed hook can answer in place of the user. Key state
 * comes from an application-wide event filter that records presses and releases.
 */
#include "controls/InputText.h"

#include "controls/InputDialog.h"
#include "controls/ModalRun.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <set>

bool InputText(TEingabeF& dialog, const QString& caption, const QString& label, QString& text, int dialogKind,
               int length) {
    const QPoint mouse = QCursor::pos();
    TEingabeF::Request request;
    request.InpStr = text;
    request.InpArt = dialogKind;
    request.InpAnz = length;
    request.ACaption = caption;
    request.InpBez = label;
    dialog.Init(request);
    // At the mouse, but wholly on the screen the mouse is on.
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Before its first showing the window's frame is not known yet: room for the
    // usual one at least.
    const int border = std::max(dialog.style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
    const QSize usual = dialog.size() +
                        QSize(2 * border, dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    // The larger of the two in each direction: the real frame once it is known, the estimate
    // before.
    const QSize size = dialog.frameGeometry().size().expandedTo(usual);
    const QPoint wanted(mouse.x() - size.width() / 3, mouse.y() - size.height() / 3);
    dialog.move(screen ? PlacedOnScreen(size, wanted, screen->availableGeometry()) : wanted);
    if (ExecModal(dialog) == QDialog::Accepted) {
        QString entry = dialog.inputResult().InpStr;
        while (!entry.isEmpty() && entry.back().unicode() <= 32)
            entry.chop(1);
        text = entry;
        return true;
    }
    text.clear();
    return false;
}

QPoint PlacedOnScreen(const QSize& size, QPoint wanted, const QRect& available) {
    // QRect::right() is the last column inside, hence the + 1. With columns 0 to 1919, a width of
    // 300 and a wish of 1800, min gives 1620; a width of 2500 gives -580, which max lifts to 0.
    wanted.setX(std::max(available.left(), std::min(wanted.x(), available.right() + 1 - size.width())));
    wanted.setY(std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - size.height())));
    return wanted;
}

int TaskbarHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QRect full = screen->geometry();
    const QRect available = screen->availableGeometry();
    return qMax(0, full.bottom() - available.bottom());
}

namespace {
// Watches the application's key events for IsKeyDown.
class KeyWatcher : public QObject {
public:
    std::set<int> down;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(e);
            // A held key may send repeated release and press pairs; ignoring them keeps it in the
            // set until it is really let go.
            if (key->isAutoRepeat()) return false;
            if (e->type() == QEvent::KeyPress)
                down.insert(key->key());
            else
                down.erase(key->key());
        }
        return false;
    }
};
} // namespace

bool IsKeyDown(int key) {
    // Created by the first call, so a key already held by then is not known until its next press.
    static KeyWatcher* watcher = [] {
        auto* w = new KeyWatcher;
        if (QCoreApplication::instance()) {
            w->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(w);
        }
        return w;
    }();
    // Modifiers are asked from the system's current state, so they need no earlier press event.
    switch (key) {
    case Qt::Key_Shift:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    case Qt::Key_Control:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    case Qt::Key_Alt:
        return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    default:
        return watcher->down.count(key) > 0;
    }
}
