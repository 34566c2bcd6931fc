// The project's mail account, read from the engine file's mail block, and
// what the mail thread sends with.
#pragma once

#include <string>
#include <string_view>

struct TEngineFileReaders;

struct TMailAccount {
    std::string Server;
    std::string Login;
    std::string Password; // never logged or shown
    // A mail address, or '<', a display name, '>' and the address.
    std::string Sender;
    bool Authenticate = true;
    int Port = 25;
    // 1 TLS from the first byte, 2 STARTTLS, anything else none.
    int Security = 0;
};

// One line of the mail block: 1 when a key was taken, else 0.
int ReadMailAccountLine(std::string_view line);
// A copy of the account (the mail thread works on its own).
TMailAccount MailAccountCopy();
// Before an engine file is read: texts gone, authenticate on, port 25; the
// security stays.
void ResetMailAccount();
// With the engine tables: the texts are dropped.
void ReleaseMailAccount();
// Installs ReadMailAccountLine as the reader of the mail block.
void InstallMailAccountReader(TEngineFileReaders& readers);
