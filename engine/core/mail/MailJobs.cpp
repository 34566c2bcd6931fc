#include "engine/core/mail/MailJobs.h"

#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/logs/LogFolders.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/DateTime.h"

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

constexpr int kBusyWaitMs = 100;
constexpr std::size_t kShortestAlarmAddress = 6;
constexpr std::size_t kShortestRecipientList = 7;
constexpr std::size_t kShortestRecipient = 6;
constexpr int kLongestRecipient = 127;

std::atomic<bool> threadRunning{false};
net::TCancelFlag threadCancel{false};
// Guards the thread object only; nobody waits while holding it.
std::mutex threadLock;
std::thread mailThread;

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

void MailThreadBody(TMailJob job, TMailAccount account, std::string folder) {
    try {
        SendJob(job, account, folder);
    } catch (...) {
        // No result line; the flag is cleared all the same.
    }
    threadRunning.store(false);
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
    if (!TakeMailQueue()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyWaitMs));
        if (!TakeMailQueue()) return -415;
    }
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
    bool idle = false;
    if (!threadRunning.compare_exchange_strong(idle, true)) return -1;
    if (!TakeMailQueue()) {
        threadRunning.store(false);
        return -1;
    }
    std::optional<TMailJob> job = TakeOldestMailJobLocked();
    ReleaseMailQueue();
    if (!job) {
        threadRunning.store(false);
        return -1;
    }
    std::thread finished;
    {
        std::lock_guard lock(threadLock);
        finished = std::move(mailThread);
    }
    if (finished.joinable()) finished.join(); // it has cleared the flag: at its end
    std::lock_guard lock(threadLock);
    mailThread = std::thread(MailThreadBody, std::move(*job), MailAccountCopy(), WriteFolder);
    return 0;
}

void stopMailThread() {
    threadCancel.store(true);
    std::thread running;
    {
        std::lock_guard lock(threadLock);
        running = std::move(mailThread);
    }
    if (running.joinable()) running.join();
    threadCancel.store(false);
}

bool MailThreadRunning() {
    return threadRunning.load();
}
