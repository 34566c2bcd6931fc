#include "client/dialogs/TimeTableExchange.h"

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/TextFields.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Keeps painting while waiting, but takes no input.
void WaitPaintingOnly(qint64 ms) {
    if (ms <= 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
}

// A table text begins with its entry count.
bool IsTableText(const QString& text) {
    return ToIntDef(GetDelimField(1, text, u';'), -1) >= 0;
}

} // namespace

bool OpenTimeTableFor(QWidget* parent, const EngineCommand& command, TPSObj& obj, int listPosition,
                      TimeTableThrottle& throttle) {
    if (listPosition < 0 || !command) return false;
    if (listPosition == throttle.LastIdx && throttle.LastTimeRequest.isValid())
        WaitPaintingOnly(QDateTime::currentDateTime().msecsTo(throttle.LastTimeRequest.addMSecs(throttle.waitMs)));
    QString text = QString::number(obj.ObjIdxMain);
    if (command(1110, text, kTimeTableBufferSize) <= 0 || !IsTableText(text)) return false;
    TObjTimeTableF dialog(parent, obj, text, obj.ValCode == 2);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    QString table = dialog.allData().isEmpty() ? QStringLiteral(" ") : dialog.allData();
    command(1111, table, kTimeTableBufferSize);
    throttle.LastTimeRequest = QDateTime::currentDateTime();
    throttle.LastIdx = listPosition;
    return true;
}

bool OpenPresenceTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects) {
    if (!command) return false;
    QString text;
    if (command(1120, text, kTimeTableBufferSize) <= 0) return false;
    TAnwSimTabF dialog(parent, objects, text);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.allData().isEmpty()) return false;
    QString table = dialog.allData();
    command(1121, table, kTimeTableBufferSize);
    return true;
}

bool OpenMacroTimes(QWidget* parent, const EngineCommand& command, PSObjList& objects) {
    if (!command) return false;
    QString text;
    if (command(1130, text, kTimeTableBufferSize) <= 0) return false;
    TMakroTimesTabF dialog(parent, objects, text);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.allData().isEmpty()) return false;
    QString table = dialog.allData();
    command(1131, table, kTimeTableBufferSize);
    return true;
}
