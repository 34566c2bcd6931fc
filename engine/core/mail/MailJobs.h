// Mail jobs: queueing a mail for each recipient, the mail thread that sends
// the oldest queued job, and the sending of one mail.
//
// At most one mail thread runs: startMailThread sets the running flag before
// it starts the thread, and the thread clears it as its last step. The thread
// works on its own copies of the job and the account, and its waits end at
// once when stopMailThread cancels them.
#pragma once

#include <string>

#include "engine/core/file/MailAccount.h"
#include "engine/net/NetWait.h"

// Queues one alarm job per recipient (';'-separated; an empty or short text
// means the project's alarm mail address). 1, or -100 without a usable alarm
// mail address, -411 queue full, -415 queue busy; a mail the full queue drops
// is said in the system log. The caller holds no EngineLock.
//
// An alarm job that a server refuses for now (a 4xx reply, or the connection
// lost before the message's end went out) is queued again and tried after a
// back-off that doubles, until it is given up; a 5xx reply is final. Each
// alarm mail's final outcome is one line of the system log (standard error
// while the log is off).
int queueMail(const std::string& recipients, const std::string& subject, const std::string& body);

// Starts the mail thread for the oldest queued job: 0 when started, -1 when a
// mail thread runs, the queue is busy or empty. Execution thread.
int startMailThread();
// Cuts the running thread's waits short and joins it.
void stopMailThread();
// At an orderly quit: lets the mail thread send what is due for a short grace,
// then stops it and drops the mails still waiting with one line saying how many
// (and one line for each alarm mail among them). Main thread.
void FinishMailsForQuit();
bool MailThreadRunning();

// How a mail failed: for now (worth another try later) or for good, and in
// the server's words when it answered (else the client's).
struct TMailFailure {
    bool ForNow = false;
    std::string Words;
};

// Sends one mail to one recipient with its own connection: 1 sent, 0 failed
// (error set to the failure's words, failure to how it failed), 999 server,
// sender, recipient or subject missing. folder goes in front of attachment
// names without a path.
int sendOneMail(const TMailAccount& account, const std::string& recipient, std::string subject,
                const std::string& body, const std::string& attachments, const std::string& folder,
                std::string& error, const net::TCancelFlag* cancel = nullptr, TMailFailure* failure = nullptr);
