// Delivers the communication library's notices (called on its server thread) to a
// window as queued events of type QEvent::User + SKERVIL_WM_DLLEVENT, so the window
// handles them on the GUI thread like any other event.
#pragma once

#include "comm/Skervil.h"

#include <QEvent>
#include <QObject>

#include <mutex>

class SkervilNoticeEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + SKERVIL_WM_DLLEVENT);

    SkervilNoticeEvent(int message, long lparam) : QEvent(kType), message_(message), lparam_(lparam) {}
    int message() const { return message_; }
    // SKERVIL_CHANGES_WAITING or SKERVIL_EVENTS_WAITING.
    long lparam() const { return lparam_; }

private:
    int message_;
    long lparam_;
};

class SkervilNotices {
public:
    // target receives the events; it must outlive the attachment (detach in its destructor).
    explicit SkervilNotices(QObject* target) : target_(target) {}
    ~SkervilNotices() { detach(); }
    SkervilNotices(const SkervilNotices&) = delete;
    SkervilNotices& operator=(const SkervilNotices&) = delete;

    // Registers with the loaded library as its notifier.
    void attach(SkervilLibrary& library, int message = SKERVIL_WM_DLLEVENT);
    // Clears the library's notifier; once it returns no event is posted any more, even
    // from a notice that was already on its way.
    void detach();

    // The notifier the library calls; context is the SkervilNotices.
    static void notify(void* context, int message, long lparam);

private:
    std::mutex mutex_;
    QObject* target_;
    bool attached_ = false;
    SkervilLibrary* library_ = nullptr;
};
