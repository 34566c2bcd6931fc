// The window messages the programs' windows exchange. A message is a Qt event of
// type QEvent::User + its number carrying wParam and lParam, sent synchronously:
// the sender waits until the receiver has handled it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QtGlobal>

inline constexpr int WM_DLLEVENT = 1134;       // the communication library has data waiting
inline constexpr int WM_INPUTREQUEST = 2034;   // show the input dialog without making it modal
inline constexpr int WM_INPUTCHOSEN = 2035;    // a choice was made in the input dialog's list
inline constexpr int WM_CHILDCOMMAND = 2039;   // a child window's command (wParam: which)
inline constexpr int WM_PLACEOBJECT = 2040;    // place an object in the view editor
inline constexpr int WM_SHAPEBUTTON = 2224;    // a shape of a display panel was clicked
inline constexpr int WM_ADDRINPUTERROR = 2934; // an address field rejected its input
inline constexpr int WM_TIMEINPUTERROR = 2935; // a time field corrected its input
inline constexpr int WM_EXTINPUTERROR = 2936;  // an entry field rejected or cut its input

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, qintptr wParam, qintptr lParam)
        : QEvent(typeOf(message)), message_(message), wParam_(wParam), lParam_(lParam) {}

    static QEvent::Type typeOf(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }
    // The message number of an event, or 0 when it is no window message.
    static int messageOf(const QEvent* event) {
        const int type = event->type();
        return dynamic_cast<const WindowMessageEvent*>(event) ? type - QEvent::User : 0;
    }

    int message() const { return message_; }
    qintptr wParam() const { return wParam_; }
    qintptr lParam() const { return lParam_; }

private:
    int message_;
    qintptr wParam_;
    qintptr lParam_;
};

// Delivers the message to receiver and returns when it was handled. A null
// receiver gets nothing (false).
inline bool SendWindowMessage(QObject* receiver, int message, qintptr wParam, qintptr lParam) {
    if (!receiver) return false;
    WindowMessageEvent event(message, wParam, lParam);
    return QCoreApplication::sendEvent(receiver, &event);
}
