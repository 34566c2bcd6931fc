/*
 * Queues alarm mails and sends queued jobs one at a time on a worker thread. queueMail splits a
 * recipient list into one job each; startMailThread takes a single job off the queue and hands it
 * to the worker, so it has to be called again for the next one. Alarm jobs get one try per run and
 * may go back to the queue with a later due time, while other jobs are sent to all their
 * recipients in one run. The cancel flag links the worker to stopMailThread, and a job cut short
 * is left for FinishMailsForQuit to count.
 */
#include "engine/core/mail/MailJobs.h"

#include "common/Limits.h"
#include "common/TextUtils.h"
#include "common/WorkerThread.h"
#include "engine/core/Tables.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/LogFolders.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/DateTime.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kBusyWaitMs = 100;
constexpr std::size_t kShortestAlarmAddress = 6;
constexpr std::size_t kShortestRecipientList = 7;
constexpr std::size_t kShortestRecipient = 6;
constexpr int kLongestRecipient = 127;

constexpr auto kFirstRetry = LimitTime("mail retry");
constexpr auto kLongestRetry = LimitTime("longest mail retry");
constexpr auto kGivenUpAfter = LimitTime("mail given up");
constexpr auto kQuitGrace = LimitTime("mail quit grace");
constexpr auto kQuitLook = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// Handed to sendOneMail so that a running transfer can be ended from outside. It is cleared only
// after the worker has stopped.
net::TCancelFlag threadCancel{false};
// The alarm job a quit cut short, for the quit's count.
std::mutex cutShortLock; // leaf
std::optional<TMailJob> cutShort; // guarded by cutShortLock
// A burst of alarms into a full queue writes a few lines a minute, not one each.
TCallerLines fullQueueLines("Alarm mails dropped, the mail queue is full", TCallerLines::TWhenOff::StandardError);

// The account's password never reaches a line, whatever a server echoes.
std::string WithoutPassword(std::string text, const TMailAccount& account) {
    if (!account.Password.empty()) text = CStrReplaceAll(text, account.Password, "***");
    return text;
}

void AlarmLine(const std::string& what, const TMailJob& job, const std::string& words = {}) {
    WriteSysLogOrStandardError(1, "Alarm mail to " + job.Recipients + " " + what + ": ",
                               CallerText(job.Subject + (words.empty() ? "" : " (" + words + ")")), false);
}

// Puts a job back at the queue's end; false when the queue is full or stayed busy.
bool Requeue(TMailJob job) {
    if (!TakeMailQueueWithin(50, 20)) return false;
    const bool queued = AppendMailJobLocked(std::move(job));
    ReleaseMailQueue();
    return queued;
}

// The wait before the next try of a job tried `tries` times.
Clock::duration RetryAfter(int tries) {
    // Doubles once for each try after the first: try 1 waits kFirstRetry, try 3 four times that,
    // up to kLongestRetry. Ending the loop at the cap also keeps the doubling from growing without
    // bound.
    Clock::duration wait = kFirstRetry;
    for (int i = 1; i < tries && wait < kLongestRetry; ++i)
        wait *= 2;
    return std::min<Clock::duration>(wait, kLongestRetry);
}

// An alarm job: one recipient, one try; tried again later when refused for now.
void SendAlarmJob(TMailJob job, const TMailAccount& account, const std::string& folder) {
    const auto now = Clock::now();
    // Set once and carried through the queue with the job, because the give-up time counts from
    // the first try and not from the latest.
    if (job.Tries == 0) job.FirstTry = now;
    ++job.Tries;
    std::string error;
    TMailFailure failure;
    const int sent = sendOneMail(account, StrTrim(job.Recipients), job.Subject, job.Body, job.Attachments, folder,
                                 error, &threadCancel, &failure);
    std::string line = FormatLocalDateTime(NowLocal(), ' ') + "->";
    if (sent == 1) {
        AlarmLine("sent", job);
        AddMailResult(line + " OK<<" + job.Recipients + "<<" + job.Subject);
        return;
    }
    // Tested after the success case, so a mail that did go out is reported as sent even if a quit
    // came meanwhile.
    if (threadCancel.load()) {
        // The quit cut the try short: the quit counts the job with the waiting ones.
        std::lock_guard lock(cutShortLock);
        cutShort = std::move(job);
        return;
    }
    const std::string why = sent == 999 ? "no mail server or sender in the project" : error;
    const std::string words = WithoutPassword(failure.Words.empty() ? why : failure.Words, account);
    if (sent == 0 && failure.ForNow) {
        const Clock::duration wait = RetryAfter(job.Tries);
        // Looks at when the next try would start, not at the time already spent: a retry that
        // would fall after the limit isn't queued at all.
        if (Clock::now() + wait - job.FirstTry <= kGivenUpAfter) {
            job.NotBefore = Clock::now() + wait;
            // Requeue takes the job over even when it fails, so it gets a copy and the original
            // remains for the log line. A successful requeue returns without a result line, as the
            // outcome is still open.
            TMailJob copy = job;
            if (Requeue(std::move(copy))) return;
            AlarmLine("dropped, the mail queue is full", job, words);
        } else {
            AlarmLine("given up after " + std::to_string(job.Tries) + " tries", job, words);
        }
    } else {
        AlarmLine("refused", job, words);
    }
    if (!error.empty()) line += error + "<<";
    AddMailResult(line + job.Recipients + "<<" + job.Subject);
}

// Taken only to look at the worker and start it: one start at a time.
std::mutex startLock;
TWorkerThread mailWorker;

// Sends to the recipients one after the other and goes on after a failure. The job gets a single
// result line: OK only if each send succeeded, otherwise the last error text that wasn't empty.
void SendJob(const TMailJob& job, const TMailAccount& account, const std::string& folder) {
    std::string line = FormatLocalDateTime(NowLocal(), ' ') + "->";
    bool failed = false;
    std::string lastError;
    for (int k = 1;; ++k) {
        std::string field;
        if (CStrField(field, kLongestRecipient, k, job.Recipients, ';') <= 0) break;
        const std::string recipient = StrTrim(field);
        // An empty field ends the list, so recipients behind a double ';' are not reached.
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
        if (job.Alarm)
            SendAlarmJob(job, account, folder);
        else
            SendJob(job, account, folder);
    } catch (...) {
        // No result line; the thread ends all the same.
    }
}

} // namespace

// The alarm address must be usable even when recipients are given, else the result is -100. The
// address is copied under EngineLock and the lock released before the queue is waited for.
int queueMail(const std::string& recipients, const std::string& subject, const std::string& body) {
    std::string alarm;
    {
        std::shared_lock tables(EngineLock);
        alarm = AlarmMailAddress;
    }
    if (alarm.size() < kShortestAlarmAddress) return -100;
    // A quick look without holding the queue. Another thread may fill it afterwards, so the append
    // below can still fail and is checked for each job.
    if (MailQueueLast.load() >= kMailQueueSize - 1) {
        fullQueueLines.Write(1, "Alarm mail dropped, the mail queue is full: ", subject);
        return -411;
    }
    const std::string list = StrTrim(recipients.size() >= kShortestRecipientList ? recipients : alarm);
    if (!TakeMailQueueWithin(2, kBusyWaitMs)) {
        fullQueueLines.Write(1, "Alarm mail dropped, the mail queue stayed busy: ", subject);
        return -415;
    }
    std::vector<std::string> dropped;
    for (int k = 1;; ++k) {
        const std::string field = StrTrim(StrField(list, k, ';'));
        if (field.empty()) break;
        // A short entry is skipped and the loop goes on, whereas an empty one ends it.
        if (field.size() < kShortestRecipient) continue;
        TMailJob job{field, subject, body, {}};
        job.Alarm = true;
        if (!AppendMailJobLocked(std::move(job))) dropped.push_back(field);
    }
    ReleaseMailQueue();
    // Written after the queue is released, so that logging doesn't hold up other users of the
    // queue. The result is 1 even when some recipients were dropped here.
    for (const std::string& recipient : dropped)
        fullQueueLines.Write(1, "Alarm mail to " + recipient + " dropped, the mail queue is full: ", subject);
    return 1;
}

int startMailThread() {
    std::lock_guard lock(startLock);
    if (mailWorker.Running() || !TakeMailQueue()) return -1;
    // The job leaves the queue before the thread starts, and the queue is released on both
    // outcomes before the result is looked at.
    std::optional<TMailJob> job = TakeOldestMailJobLocked();
    ReleaseMailQueue();
    if (!job) return -1;
    // The worker owns the job and its own copies of the account and folder, so later changes to
    // the settings don't touch a mail under way.
    mailWorker.Start([job = std::move(*job), account = MailAccountCopy(), folder = WriteFolder](TWorkerRun&) {
        MailThreadBody(job, account, folder);
    });
    return 0;
}

void stopMailThread() {
    // The order matters: the flag must stay set until the worker has stopped, or a transfer could
    // miss it. Clearing it afterwards lets the next worker send again.
    threadCancel.store(true);
    mailWorker.Stop();
    threadCancel.store(false);
}

bool MailThreadRunning() {
    return mailWorker.Running();
}

void FinishMailsForQuit() {
    const auto end = Clock::now() + kQuitGrace;
    while (Clock::now() < end) {
        // Each pass either finds the worker busy or starts the next job; when neither holds the
        // grace ends early.
        if (!MailThreadRunning() && startMailThread() != 0) break; // nothing due
        std::this_thread::sleep_for(kQuitLook);
    }
    stopMailThread();
    // Collected only after the worker has stopped, since until then it could still put its job
    // back or record it as cut short.
    std::vector<TMailJob> left = TakeMailJobs();
    {
        std::lock_guard lock(cutShortLock);
        // Goes to the front because it had left the queue before the jobs still waiting.
        if (cutShort) left.insert(left.begin(), std::move(*cutShort));
        cutShort.reset();
    }
    if (left.empty()) return;
    for (const TMailJob& job : left)
        if (job.Alarm) AlarmLine("dropped by the quit", job);
    WriteSysLogOrStandardError(1, "Mail: waiting mails dropped by the quit: ", std::to_string(left.size()), false);
}
