/*
 * Sends one mail to one recipient over SMTP in the calling thread, with a CSmtp object built for
 * that call alone. The account, sender, body lines and attachments are loaded into it first, and
 * TransmitMail then does the transfer. Failures arrive as exceptions and are turned into a short
 * error text and, if asked for, a verdict on whether another try makes sense. The alarm jobs base
 * their retries on that verdict.
 */
#include "engine/core/mail/MailJobs.h"

#include "common/TextUtils.h"
#include "engine/net/Smtp.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::size_t kLongestCredential = 63;
constexpr std::size_t kLongestSubject = 63;
constexpr std::size_t kLongestSenderName = 31;
constexpr std::size_t kLongestErrorText = 124;
// Stand-ins for a login or password that is missing or too long.
constexpr const char* kPlaceholderLogin = "u";
constexpr const char* kPlaceholderPassword = "p";

struct TSender {
    std::string Name;
    std::string Mail;
};

// Splits "<Name>mail" or a bare mail address. For a text starting with "<Home>" the bracket closes
// at index 5, so four characters from index 1 give "Home" and the rest is the mail part. Without a
// closing bracket or a name between the brackets, the whole text serves as both. A bare address
// lends the part before '@' as the name.
TSender ParseSender(const std::string& text) {
    if (!text.empty() && text.front() == '<') {
        const std::size_t close = text.find('>');
        if (close != std::string::npos && close >= 2)
            return {text.substr(1, std::min(close - 1, kLongestSenderName)), StrTrim(text.substr(close + 1))};
        return {text, text};
    }
    const std::size_t at = text.find('@');
    if (at != std::string::npos && at > 0) return {text.substr(0, std::min(at, kLongestSenderName)), text};
    return {text.substr(0, kLongestSenderName), text};
}

// A 4xx reply, or a connection lost before the message's end went out, is
// for now; a TLS refusal, a 5xx reply and every other failure are for good.
TMailFailure HowItFailed(const ECSmtp& e) {
    const std::string words = CSmtp::ErrorText(e.GetErrorNum());
    // TLS refusals are judged before the reply code, so one stays final even if the server also
    // sent a 4xx reply.
    if (e.TlsRefused()) return {false, words + (e.Reply().empty() ? "" : ": " + e.Reply())};
    if (e.ReplyCode() > 0) return {e.ReplyCode() >= 400 && e.ReplyCode() < 500, words + ": " + e.Reply()};
    const int id = e.GetErrorNum();
    const bool lost = id < 200 || id == 400 || id == 402 || id == 403 || id == 414;
    // Once the end of the message is out, the server may have accepted it although the connection
    // broke; another try could deliver the mail twice.
    return {lost && !e.AfterDataEnd(), words};
}

bool HasPath(const std::string& name) {
    return name.find_first_of("\\/") != std::string::npos;
}

} // namespace

int sendOneMail(const TMailAccount& account, const std::string& recipient, std::string subject,
                const std::string& body, const std::string& attachments, const std::string& folder,
                std::string& error, const net::TCancelFlag* cancel, TMailFailure* failure) {
    // Checked before any connection is made; error and failure stay untouched, so the caller has
    // to recognise 999 itself.
    if (account.Server.empty() || account.Sender.empty() || recipient.empty() || subject.empty()) return 999;
    const bool loginUsable = !account.Login.empty() && account.Login.size() <= kLongestCredential;
    const bool passwordUsable = !account.Password.empty() && account.Password.size() <= kLongestCredential;
    if (subject.size() > kLongestSubject) subject.resize(kLongestSubject);
    try {
        CSmtp smtp(cancel);
        smtp.SetServer(account.Server, account.Port, account.Authenticate);
        if (account.Security == 1)
            smtp.SetSecurity(SmtpSecurity::Tls);
        else if (account.Security == 2)
            smtp.SetSecurity(SmtpSecurity::StartTls);
        smtp.SetLogin(loginUsable ? account.Login : kPlaceholderLogin);
        smtp.SetPassword(passwordUsable ? account.Password : kPlaceholderPassword);
        const TSender sender = ParseSender(account.Sender);
        smtp.SetSenderName(sender.Name);
        smtp.SetSenderMail(sender.Mail);
        smtp.AddRecipient(recipient);
        smtp.SetSubject(subject);
        smtp.SetXMailer("PC");

        // In a body "<<" stands for a line break; the text is then cut at the line feeds and added
        // line by line.
        const std::string text = CStrReplaceAll(body, "<<", "\r\n");
        for (int k = 1;; ++k) {
            std::string piece;
            // The limit is larger than the whole text, so no line is cut short.
            const int n = CStrField(piece, static_cast<int>(text.size()) + 1, k, text, '\n');
            if (n <= 0) break;
            smtp.AddMessageLine(piece);
        }
        for (int k = 1;; ++k) {
            const std::string name = StrField(attachments, k, ';');
            if (name.empty()) break;
            // The folder is joined to the name as it is, so it must already end with a separator.
            smtp.AddAttachment(HasPath(name) ? name : folder + name);
        }
        // Throws when the transfer fails, so reaching the return means the mail was sent.
        smtp.TransmitMail();
        return 1;
    } catch (const ECSmtp& e) {
        error = CSmtp::ErrorText(e.GetErrorNum()).substr(0, kLongestErrorText);
        if (failure) *failure = HowItFailed(e);
    } catch (const std::exception&) {
        error = CSmtp::ErrorText(408);
        // Any other standard exception counts as final, so an alarm job isn't queued again for it.
        if (failure) *failure = {false, error};
    }
    return 0;
}
