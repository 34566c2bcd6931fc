// The mail statement: queues a mail for the mail thread; a mail that cannot
// be queued is reported through the general-error object.
#include <string>

#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/FurtherStatementParts.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Returns 0 or a negative code that tells the cause. The first check spares a full queue the wait
// for the flag; AppendMailJobLocked checks again, because another thread may have added a mail in
// between.
int QueueMail(TMailJob job) {
    if (MailQueueLast.load() >= kMailQueueSize - 1) return -411;
    if (job.Recipients.empty()) return -412;
    if (job.Subject.empty()) return -413;
    if (job.Body.empty()) return -414;
    if (!TakeMailQueueWithin(2, 5)) return -415;
    const bool queued = AppendMailJobLocked(std::move(job));
    ReleaseMailQueue();
    return queued ? 0 : -411;
}

void ReportFailure(int code) {
    const TRtObject* report = ObjectAt(SpecialObjects[SpecialObject::GeneralErrorAlarm]);
    const TRtObject* program = CurrentProgram.load(std::memory_order_relaxed);
    if (!report || !report->ValueVar || !program) return;
    {
        // The lock covers just the type check and is released before SetVarValue; an object whose
        // value is not a text is left alone.
        std::lock_guard lock(ValueLock);
        if (report->ValueVar->Value.Type != TRtValueType::rvText) return;
    }
    // A missing recipient in a program named P gives "sendmail-412;P".
    const std::string text = "sendmail" + IntToCStr(code) + ";" + program->Name;
    SetVarValue(report->ValueVar, TRtValue::MakeText(text), 2, 0, 3);
    QueueObjectProgram(report->Index, 1);
}

} // namespace

// Unreadable arguments become empty texts, so QueueMail rejects a missing recipient, subject or
// body by its code. Attachments are read only after a further comma. The run goes on even when the
// mail was not queued.
int ExecMailStatement() {
    StepCode();
    ArgListOpen();
    TMailJob job;
    job.Recipients = ReadTextArg().value_or(std::string());
    ArgNext();
    job.Subject = ReadTextArg().value_or(std::string());
    ArgNext();
    job.Body = ReadTextArg().value_or(std::string());
    if (ArgNext()) job.Attachments = ReadTextArg().value_or(std::string());
    ArgListClose();
    const int code = QueueMail(std::move(job));
    if (code < 0) ReportFailure(code);
    return RunResult::GoOn;
}
