#include "engine/core/mail/MailJobs.h"

#include "common/TextUtils.h"
#include "common/WorkerThread.h"
#include "engine/core/Tables.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/logs/LogFolders.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/DateTime.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

constexpr int kBusyWaitMs = 100;
constexpr std::size_t kShortestAlarmAddress = 6;
constexpr std::size_t kShortestRecipientList = 7;
constexpr std::size_t kShortestRecipient = 6;
constexpr int kLongestRecipient = 127;

net::TCancelFlag threadCancel{false};
// Taken only to look at the worker and start it: one start at a time.
std::mutex startLock;
TWorkerThread mailWorker;

void SendJob(const TMailJob& job, const TMailAccount& account, const std::string& folder) {
    std::string line = FormatLocalDateTime(NowLocal(), ' ') + "->";
    bool failed = false;
    std::string lastError;
    for (int k = 1;; ++k) {
        std::string field;
        if (CStrField(field, kLongestRecipient, k, job.Recipients, ';') <= 0) break;
        const std::string recipient = StrTrim(field);
        if (recipient.empty()) break;
        std::string error;
        if (sendOneMail(account, recipient, job.Subject, job.Body, job.Attachments, folder, error,
                        &threadCancel) != 1) {
            failed = true;
            if (!error.empty()) lastError = error;
        }
    }
    if (!failed)
        line += " OK<<";
    else if (!lastError.empty())
        line += lastError + "<<";
    line += job.Recipients + "<<" + job.Subject;
    AddMailResult(std::move(line));
}

void MailThreadBody(const TMailJob& job, const TMailAccount& account, const std::string& folder) {
    try {
        SendJob(job, account, folder);
    } catch (...) {
        // No result line; the thread ends all the same.
    }
}

} // namespace

int queueMail(const std::string& recipients, const std::string& subject, const std::string& body) {
    std::string alarm;
    {
        std::shared_lock tables(EngineLock);
        alarm = AlarmMailAddress;
    }
    if (alarm.size() < kShortestAlarmAddress) return -100;
    if (MailQueueLast.load() >= kMailQueueSize - 1) return -411;
    const std::string list = StrTrim(recipients.size() >= kShortestRecipientList ? recipients : alarm);
    if (!TakeMailQueueWithin(2, kBusyWaitMs)) return -415;
    for (int k = 1;; ++k) {
        const std::string field = StrTrim(StrField(list, k, ';'));
        if (field.empty()) break;
        if (field.size() < kShortestRecipient) continue;
        AppendMailJobLocked({field, subject, body, {}}); // dropped when full
    }
    ReleaseMailQueue();
    return 1;
}

int startMailThread() {
    std::lock_guard lock(startLock);
    if (mailWorker.Running() || !TakeMailQueue()) return -1;
    std::optional<TMailJob> job = TakeOldestMailJobLocked();
    ReleaseMailQueue();
    if (!job) return -1;
    mailWorker.Start([job = std::move(*job), account = MailAccountCopy(), folder = WriteFolder](TWorkerRun&) {
        MailThreadBody(job, account, folder);
    });
    return 0;
}

void stopMailThread() {
    threadCancel.store(true);
    mailWorker.Stop();
    threadCancel.store(false);
}

bool MailThreadRunning() {
    return mailWorker.Running();
}
