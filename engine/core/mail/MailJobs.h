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

// Queues one job per recipient (';'-separated; an empty or short text means
// the project's alarm mail address). 1, or -100 without a usable alarm mail
// address, -411 queue full, -415 queue busy. The caller holds no EngineLock.
int queueMail(const std::string& recipients, const std::string& subject, const std::string& body);

// Starts the mail thread for the oldest queued job: 0 when started, -1 when a
// mail thread runs, the queue is busy or empty. Execution thread.
int startMailThread();
// Cuts the running thread's waits short and joins it.
void stopMailThread();
bool MailThreadRunning();

// Sends one mail to one recipient with its own connection: 1 sent, 0 failed
// (error set to the failure's words), 999 server, sender, recipient or
// subject missing. folder goes in front of attachment names without a path.
int sendOneMail(const TMailAccount& account, const std::string& recipient, std::string subject,
                const std::string& body, const std::string& attachments, const std::string& folder,
                std::string& error, const net::TCancelFlag* cancel = nullptr);
