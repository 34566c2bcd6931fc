/*
 * Keeps one mail account behind a mutex. The installed hooks reset it and then fill it line by
 * line, and a sender takes a copy, so the lock is held only while copying. Password characters are
 * overwritten before their memory is given back.
 */
#include "engine/core/file/MailAccount.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/EngineFileReaders.h"
#include "engine/net/OpenSsl.h"

#include <mutex>

namespace {

// Written by the loader, copied by the execution thread.
std::mutex accountLock;
TMailAccount account;

// Swapping with an empty string gives up the buffer, which clear() would be free to keep.
void Forget(std::string& secret) {
    if (!secret.empty()) net::Cleanse(secret.data(), secret.size());
    std::string().swap(secret);
}

// The caller must hold accountLock. Locking it here again would be wrong, as std::mutex is not
// recursive.
void DropTexts() {
    std::string().swap(account.Server);
    std::string().swap(account.Login);
    Forget(account.Password);
    std::string().swap(account.Sender);
}

} // namespace

int ReadMailAccountLine(std::string_view line) {
    std::lock_guard lock(accountLock);
    const auto value = [line](const char* key) { return StrKeyValue(key, line, ';'); };
    std::string text;
    if (!(text = value("SMS=")).empty()) {
        account.Server = text;
    } else if (!(text = value("US=")).empty()) {
        account.Login = text;
    } else if (!(text = value("PW=")).empty()) {
        // Wiped first, because assigning a longer text could free the old buffer with its
        // characters still in it.
        Forget(account.Password);
        account.Password = text;
        net::Cleanse(text.data(), text.size());
    } else if (!(text = value("MA=")).empty()) {
        account.Sender = text;
    } else if (!(text = value("SMP=")).empty()) {
        account.Port = StringToInt(text);
    } else if (!(text = value("SSL=")).empty()) {
        account.Security = StringToInt(text);
    } else if (!(text = value("SMA=")).empty()) {
        // Other values change nothing; ResetMailAccount is what switches authentication on again.
        if (text == "0") account.Authenticate = false;
    } else {
        return 0;
    }
    return 1;
}

TMailAccount MailAccountCopy() {
    std::lock_guard lock(accountLock);
    return account;
}

void ResetMailAccount() {
    std::lock_guard lock(accountLock);
    DropTexts();
    account.Authenticate = true;
    account.Port = 25;
}

void ReleaseMailAccount() {
    std::lock_guard lock(accountLock);
    DropTexts();
}

void InstallMailAccountReader(TEngineFileReaders& readers) {
    readers.MailAccounts.Reset = ResetMailAccount;
    readers.MailAccounts.Line = [](std::string_view line) { ReadMailAccountLine(line); };
}
