/*
 * Turns notices given on the library's thread into events posted to a QObject. attach() sets the
 * state before it registers notify(), and detach() clears it before it unregisters; mutex_ guards
 * that state in all three.
 */
#include "comm/qt/SkervilNotices.h"

#include <QCoreApplication>

void SkervilNotices::attach(SkervilLibrary& library, int message) {
    {
        std::lock_guard lock(mutex_);
        attached_ = true;
        library_ = &library;
    }
    // Outside the lock, because notify() takes the same mutex and would deadlock if called during
    // registration.
    if (library.SetParentHandle) library.SetParentHandle(&SkervilNotices::notify, this, message);
}

void SkervilNotices::detach() {
    SkervilLibrary* library = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!attached_) return;
        attached_ = false;
        library = library_;
        library_ = nullptr;
    }
    if (library && library->SetParentHandle) library->SetParentHandle(nullptr, nullptr, 0);
}

void SkervilNotices::notify(void* context, int message, long lparam) {
    auto* self = static_cast<SkervilNotices*>(context);
    if (!self) return;
    // Posting under the lock: detach() cannot return while an event is being posted.
    std::lock_guard lock(self->mutex_);
    if (self->attached_ && self->target_)
        QCoreApplication::postEvent(self->target_, new SkervilNoticeEvent(message, lparam));
}
