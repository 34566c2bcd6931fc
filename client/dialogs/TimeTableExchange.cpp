#include "client/dialogs/TimeTableExchange.h"

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/DialogMessages.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/TextFields.h"
#include "controls/ModalRun.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace lumara {

namespace {

constexpr int kRefused = -2; // the library's result of a refusal

// A table text begins with its entry count.
bool IsTableText(const QString& text) {
    return ToIntDef(GetDelimField(1, text, u';'), -1) >= 0;
}

void Finish(const TimeTableDone& done, bool sent) {
    if (done) done(sent);
}

// Runs step from the event loop, once the engine call's answer has returned: a
// dialog or message never runs its loop inside the lane that answered. Dropped
// when owner goes first.
void Later(const QPointer<QWidget>& owner, std::function<void()> step) {
    if (owner) QTimer::singleShot(0, owner.data(), std::move(step));
}

void SayNotSent(const QPointer<QWidget>& owner, NotSent why) {
    Later(owner, [owner, why] { DialogError(owner, NotSentText(why)); });
}

// Sends an edited table; done follows the engine's answer, a failure is said.
void SendTable(const QPointer<QWidget>& owner, const EngineCommand& command, int code, const QString& table,
               const TimeTableDone& done) {
    const bool started =
        command(code, table, kTimeTableBufferSize, [owner, done](int result, const QString&) {
            if (result <= 0) SayNotSent(owner, result == kRefused ? NotSent::Refused : NotSent::NoAnswer);
            Finish(done, result > 0);
        });
    if (started) return;
    SayNotSent(owner, NotSent::NoAnswer);
    Finish(done, false);
}

// Fetches a table and, while parent lives, hands it to edit (from the event loop).
// A lane still carrying the window's last write is asked again a few times.
void FetchTable(QWidget* parent, const EngineCommand& command, int code, const QString& request,
                const TimeTableDone& done, std::function<void(const QString&)> edit, int triesLeft = 25) {
    QPointer<QWidget> owner(parent);
    const bool started =
        command(code, request, kTimeTableBufferSize, [owner, done, edit](int result, const QString& text) {
            if (!owner) return;
            if (result <= 0) return Finish(done, false);
            Later(owner, [owner, edit, text] { edit(text); });
        });
    if (started) return;
    if (triesLeft <= 0 || !owner) return Finish(done, false);
    QTimer::singleShot(200, owner.data(), [owner, command, code, request, done, edit, triesLeft] {
        FetchTable(owner, command, code, request, done, edit, triesLeft - 1);
    });
}

// Shows the dialog modally under the guard; true when the user confirmed it and
// its window is still there to send from. The dialog is the caller's to free; a
// window that goes takes it along (QPointer).
template <typename Dialog> bool Confirmed(const DialogGuard& guard, const QPointer<Dialog>& dialog) {
    const auto run = [dialog] { return dialog && ExecModal(*dialog) == QDialog::Accepted && dialog; };
    return guard ? guard(run) : run();
}

// Frees a dialog of the heap, unless its window took it along.
template <typename Dialog> struct HeldDialog {
    QPointer<Dialog> dialog;
    explicit HeldDialog(Dialog* d) : dialog(d) {}
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;
    ~HeldDialog() { delete dialog.data(); }
};

// The objects as they are when the table comes: the dialog outlives nothing it reads.
std::shared_ptr<const PSObjList> Copied(const PSObjList& objects) {
    auto copy = std::make_shared<PSObjList>();
    copy->reserve(objects.size());
    for (const auto& obj : objects)
        if (obj) copy->push_back(std::make_unique<TPSObj>(*obj));
    return copy;
}

} // namespace

void OpenTimeTableFor(QWidget* parent, const EngineCommand& command, const TPSObj& obj, int listPosition,
                      TimeTableThrottle& throttle, TimeTableDone done, DialogGuard guard) {
    if (listPosition < 0 || !command || !parent) return Finish(done, false);
    qint64 waitMs = 0;
    if (listPosition == throttle.LastIdx && throttle.LastTimeRequest.isValid())
        waitMs = QDateTime::currentDateTime().msecsTo(throttle.LastTimeRequest.addMSecs(throttle.waitMs));
    auto object = std::make_shared<const TPSObj>(obj);
    TimeTableThrottle* held = &throttle;
    QPointer<QWidget> owner(parent);
    auto fetch = [owner, command, object, listPosition, held, done, guard] {
        if (!owner) return;
        FetchTable(owner, command, 1110, QString::number(object->ObjIdxMain), done,
                   [owner, command, object, listPosition, held, done, guard](const QString& text) {
                       if (!IsTableText(text)) return Finish(done, false);
                       HeldDialog<TObjTimeTableF> form(
                           new TObjTimeTableF(owner, *object, text, object->ValCode == 2));
                       if (!Confirmed(guard, form.dialog) || !owner || !form.dialog->changed())
                           return Finish(done, false);
                       const QString all = form.dialog->allData();
                       const QString table = all.isEmpty() ? QStringLiteral(" ") : all;
                       held->LastTimeRequest = QDateTime::currentDateTime();
                       held->LastIdx = listPosition;
                       SendTable(owner, command, 1111, table, done);
                   });
    };
    // a second edit of the same object waits, the window painted and taking input
    if (waitMs > 0)
        QTimer::singleShot(static_cast<int>(waitMs), parent, fetch);
    else
        fetch();
}

void OpenPresenceTimes(QWidget* parent, const EngineCommand& command, const PSObjList& objects,
                       TimeTableDone done, DialogGuard guard) {
    if (!command || !parent) return Finish(done, false);
    QPointer<QWidget> owner(parent);
    const PSObjList* list = &objects; // the caller's, read when the table comes
    FetchTable(parent, command, 1120, QString(), done,
               [owner, command, list, done, guard](const QString& text) {
                   const std::shared_ptr<const PSObjList> copy = Copied(*list);
                   HeldDialog<TAnwSimTabF> form(new TAnwSimTabF(owner, *copy, text));
                   if (!Confirmed(guard, form.dialog) || !owner || !form.dialog->changed() ||
                       form.dialog->allData().isEmpty())
                       return Finish(done, false);
                   SendTable(owner, command, 1121, form.dialog->allData(), done);
               });
}

void OpenMacroTimes(QWidget* parent, const EngineCommand& command, const PSObjList& objects,
                    TimeTableDone done, DialogGuard guard) {
    if (!command || !parent) return Finish(done, false);
    QPointer<QWidget> owner(parent);
    const PSObjList* list = &objects;
    FetchTable(parent, command, 1130, QString(), done,
               [owner, command, list, done, guard](const QString& text) {
                   const std::shared_ptr<const PSObjList> copy = Copied(*list);
                   HeldDialog<TMakroTimesTabF> form(new TMakroTimesTabF(owner, *copy, text));
                   if (!Confirmed(guard, form.dialog) || !owner || !form.dialog->changed() ||
                       form.dialog->allData().isEmpty())
                       return Finish(done, false);
                   SendTable(owner, command, 1131, form.dialog->allData(), done);
               });
}

} // namespace lumara
