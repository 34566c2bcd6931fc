#pragma once
// A small SMTP client: one object per mail. It connects in plain, with TLS
// from the first byte or with STARTTLS, logs in with AUTH LOGIN, PLAIN,
// CRAM-MD5 or DIGEST-MD5 (the first of them the server names), and sends one
// message with its header, text lines and Base64 attachments. Every failure
// is thrown as ECSmtp with an error id; ErrorText gives its words.
//
// TLS checks the server's certificate chain and name (TlsClient.h) and a
// STARTTLS that fails never goes on in plain text. Texts are 8-bit bytes as
// given; CR and LF are dropped from header fields, body lines never carry a
// bare CR, and lines that begin with '.' are dot-stuffed.

#include "engine/net/NetWait.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct ssl_st SSL;

class ECSmtp {
public:
    explicit ECSmtp(int id) : id_(static_cast<std::uint16_t>(id)) {}
    // A reply with another code than the exchange expects: its code and first line.
    ECSmtp(int id, int replyCode, std::string reply)
        : id_(static_cast<std::uint16_t>(id)), replyCode_(replyCode), reply_(std::move(reply)) {}
    int GetErrorNum() const { return id_; }
    std::string GetErrorText() const;
    // The server's code (0: the failure was no reply) and its first line, CR LF cut off.
    int ReplyCode() const { return replyCode_; }
    const std::string& Reply() const { return reply_; }
    // The message's closing dot had gone out: the server may hold the mail.
    bool AfterDataEnd() const { return afterDataEnd_; }
    void SetAfterDataEnd() { afterDataEnd_ = true; }
    // The TLS handshake failed (the server's certificate was refused, or no
    // TLS was spoken); why, when known.
    bool TlsRefused() const { return tlsRefused_; }
    void SetTlsRefused(std::string why) {
        tlsRefused_ = true;
        reply_ = std::move(why);
    }

private:
    std::uint16_t id_;
    int replyCode_ = 0;
    std::string reply_;
    bool afterDataEnd_ = false;
    bool tlsRefused_ = false;
};

namespace SmtpSecurity {
inline constexpr int None = 0;
inline constexpr int StartTls = 1;
inline constexpr int Tls = 2;
inline constexpr int Keep = 3;
} // namespace SmtpSecurity

// One exchange of the command table: its time limits in seconds, the reply
// code it expects (0: no reply awaited) and the error id of another code.
struct TSmtpCommand {
    int SendTimeout;
    int ReplyTimeout;
    int Expected;
    int Error;
};

class CSmtp {
public:
    struct Recipient {
        std::string Mail;
        std::string Name;
    };

    // cancel, when given, cuts every wait short once set (the program ends).
    explicit CSmtp(const net::TCancelFlag* cancel = nullptr);
    // Says QUIT when greeted; a failing QUIT is ignored here.
    ~CSmtp();
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    void SetServer(const std::string& server, int port, bool authenticate = true);
    void SetSecurity(int type);
    void SetLogin(const std::string& login) { login_ = login; }
    void SetPassword(const std::string& password) { password_ = password; }
    void SetSenderMail(const std::string& mail) { senderMail_ = mail; }
    void SetSenderName(const std::string& name) { senderName_ = name; }
    void SetSubject(const std::string& subject) { subject_ = subject; }
    void SetXMailer(const std::string& text) { xMailer_ = text; }
    // An empty mail throws 209.
    void AddRecipient(const std::string& mail, const std::string& name = {});
    void AddAttachment(const std::string& path) { attachments_.push_back(path); }
    void AddMessageLine(const std::string& text) { lines_.push_back(text); }

    // Connects, greets, secures and logs in; login and password, when not
    // empty, replace the stored ones.
    bool ConnectServer(const std::string& server, int port, int security = SmtpSecurity::Keep,
                       bool authenticate = true, const std::string& login = {},
                       const std::string& password = {});
    // Connects when not connected, then sends the message.
    void TransmitMail();
    // QUIT when greeted (its answer is not judged), then closes the socket.
    void Disconnect();

    static std::string ErrorText(int id);

    // True when the keyword stands in the reply as a word (case ignored),
    // after a blank, '-' or '=' and before a blank, '=' or CR LF.
    static bool ReplyHasKeyword(const std::string& reply, const std::string& keyword);

private:
    using Command = TSmtpCommand;
    // Failures after which the connection cannot carry a QUIT any more.
    static bool ConnectionLost(int id);
    void Greet();
    void Login();
    void LoginDigestMd5();
    void Send(const std::string& text, const Command& command);
    // Reads one reply and checks its code; the reply text is kept in recv_.
    void AwaitReply(const Command& command);
    void ReadOnce(std::string& into, const Command& command);
    void Handshake();
    void CloseSocket();
    // The message header for the recipients and the current local time.
    std::string BuildHeader() const;
    void SendMessageData();
    void SendAttachment(const std::string& path);

    const net::TCancelFlag* cancel_;
    std::string localHost_;
    std::string server_;
    int port_ = 0;
    int security_ = SmtpSecurity::None;
    bool authenticate_ = true;
    std::string login_, password_;
    std::string senderMail_, senderName_;
    std::string subject_;
    std::string charset_ = "ISO-8859-1";
    std::string xMailer_;
    std::vector<Recipient> recipients_;
    std::vector<std::string> attachments_;
    std::vector<std::string> lines_;
    std::string recv_;
    int fd_ = -1;
    bool greeted_ = false;
    SSL* ssl_ = nullptr;
};
