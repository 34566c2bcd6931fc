#include "client/dialogs/TimeTableExchange.h"

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/TextFields.h"
#include "controls/ModalRun.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace lumara {

namespace {

// A table text begins with its entry count.
bool IsTableText(const QString& text) {
    return ToIntDef(GetDelimField(1, text, u';'), -1) >= 0;
}

void Finish(const TimeTableDone& done, bool sent) {
    if (done) done(sent);
}

// Sends an edited table; done follows the engine's answer.
void SendTable(const EngineCommand& command, int code, const QString& table, const TimeTableDone& done) {
    if (!command(code, table, kTimeTableBufferSize, [done](int, const QString&) { Finish(done, true); }))
        Finish(done, true);
}

// Fetches a table and, while parent lives, hands it to edit.
void FetchTable(QWidget* parent, const EngineCommand& command, int code, const QString& request,
                const TimeTableDone& done, std::function<void(const QString&)> edit) {
    QPointer<QWidget> owner(parent);
    const bool started = command(code, request, kTimeTableBufferSize,
                                 [owner, done, edit = std::move(edit)](int result, const QString& text) {
                                     if (!owner) return;
                                     if (result <= 0) return Finish(done, false);
                                     edit(text);
                                 });
    if (!started) Finish(done, false);
}

} // namespace

void OpenTimeTableFor(QWidget* parent, const EngineCommand& command, TPSObj& obj, int listPosition,
                      TimeTableThrottle& throttle, TimeTableDone done) {
    if (listPosition < 0 || !command || !parent) return Finish(done, false);
    qint64 waitMs = 0;
    if (listPosition == throttle.LastIdx && throttle.LastTimeRequest.isValid())
        waitMs = QDateTime::currentDateTime().msecsTo(throttle.LastTimeRequest.addMSecs(throttle.waitMs));
    TPSObj* object = &obj;
    TimeTableThrottle* held = &throttle;
    QPointer<QWidget> owner(parent);
    auto fetch = [owner, command, object, listPosition, held, done] {
        if (!owner) return;
        FetchTable(owner, command, 1110, QString::number(object->ObjIdxMain), done,
                   [owner, command, object, listPosition, held, done](const QString& text) {
                       if (!IsTableText(text)) return Finish(done, false);
                       TObjTimeTableF dialog(owner, *object, text, object->ValCode == 2);
                       if (ExecModal(dialog) != QDialog::Accepted || !owner) return Finish(done, false);
                       const QString table = dialog.allData().isEmpty() ? QStringLiteral(" ") : dialog.allData();
                       held->LastTimeRequest = QDateTime::currentDateTime();
                       held->LastIdx = listPosition;
                       SendTable(command, 1111, table, done);
                   });
    };
    // a second edit of the same object waits, the window painted and taking input
    if (waitMs > 0) QTimer::singleShot(static_cast<int>(waitMs), parent, fetch);
    else fetch();
}

void OpenPresenceTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects, TimeTableDone done) {
    if (!command || !parent) return Finish(done, false);
    QPointer<QWidget> owner(parent);
    PSObjList* list = &objects;
    FetchTable(parent, command, 1120, QString(), done, [owner, command, list, done](const QString& text) {
        TAnwSimTabF dialog(owner, *list, text);
        if (ExecModal(dialog) != QDialog::Accepted || dialog.allData().isEmpty() || !owner)
            return Finish(done, false);
        SendTable(command, 1121, dialog.allData(), done);
    });
}

void OpenMacroTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects, TimeTableDone done) {
    if (!command || !parent) return Finish(done, false);
    QPointer<QWidget> owner(parent);
    PSObjList* list = &objects;
    FetchTable(parent, command, 1130, QString(), done, [owner, command, list, done](const QString& text) {
        TMakroTimesTabF dialog(owner, *list, text);
        if (ExecModal(dialog) != QDialog::Accepted || dialog.allData().isEmpty() || !owner)
            return Finish(done, false);
        SendTable(command, 1131, dialog.allData(), done);
    });
}

} // namespace lumara
