// The message of CSmtp: envelope, header, text lines and attachments.
#include "engine/net/Smtp.h"

#include "common/xmlrpc/Base64.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// The last number in each of these constants is an id of ErrorText, for example 309 for a refused
// RCPT TO. The third is the SMTP reply code of success: 250, or 354 after DATA. kDataBlock has 0
// there because no reply is awaited between blocks of message data.
constexpr TSmtpCommand kMailFrom{300, 300, 250, 300};
constexpr TSmtpCommand kRcptTo{300, 300, 250, 309};
constexpr TSmtpCommand kData{300, 120, 354, 307};
constexpr TSmtpCommand kDataBlock{180, 0, 0, 415};
constexpr TSmtpCommand kDataEnd{180, 600, 250, 310};

// Compared with the sum of the raw file sizes, before Base64 makes them a third larger. A sum of
// exactly this value still passes.
constexpr long long kMaxAttachmentBytes = 5243903;
constexpr const char* kBoundary = "__MESSAGE__ID__54yg6f6h6y456345";
// Raw bytes per Base64 line of an attachment (72 characters).
constexpr std::size_t kPieceBytes = 54;
// Text is cut into pieces of at most this size. Attachment data is sent once it reaches it: 432
// lines of 74 bytes make 31968, so the 433rd line triggers a send of 32042 bytes.
constexpr std::size_t kSendBlock = 32000;

// A header field or envelope address without line breaks.
std::string OneLine(const std::string& text) {
    // A CR LF inside a value would start a new header line or command. Both characters are
    // dropped, not replaced, so "a\r\nb" becomes "ab".
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

// The longest line SMTP carries, without its CR LF.
constexpr std::size_t kLongestLine = 998;

// A text line as it goes on the wire: no CR or LF of its own, folded into
// lines of at most kLongestLine bytes, each with a leading '.' doubled and
// ended by CR LF.
void AppendBodyLine(std::string& out, const std::string& line) {
    const std::string text = OneLine(line);
    // The loop body runs at least once, so an empty line still yields its CR LF.
    std::size_t at = 0;
    do {
        // Tested again for each folded piece, since a fold can put a '.' at the start of a line.
        // The server strips one leading dot, and a line of a lone '.' would end the message early,
        // so "." goes out as "..".
        const bool dot = at < text.size() && text[at] == '.';
        // The added dot counts towards the limit: 1000 bytes starting with '.' give a first piece
        // of 997 bytes plus the dot, then one of 3.
        const std::size_t length = std::min(text.size() - at, kLongestLine - (dot ? 1 : 0));
        if (dot) out += '.';
        out.append(text, at, length);
        out += "\r\n";
        at += length;
    } while (at < text.size());
}

std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

} // namespace

// Builds everything up to the first body line, including the blank line that ends the header. With
// attachments it also opens the first multipart section, so the text lines can follow directly in
// both cases. Throws 409, 203 or 201 when the time, the recipients or the sender are missing.
std::string CSmtp::BuildHeader() const {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) throw ECSmtp(409);
    if (recipients_.empty()) throw ECSmtp(203);
    // Minutes east of UTC. The sign is printed apart from the magnitude so that hours and minutes
    // both stay positive: -12600 seconds give -210 minutes, printed as "-0330".
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    char date[96];
    std::snprintf(date, sizeof date, "Date: %s, %02d %s %02d %02d:%02d:%02d %c%02ld%02ld\r\n",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    std::string header = date;
    if (senderMail_.empty()) throw ECSmtp(201);
    header += "From: " + OneLine(senderName_) + " <" + OneLine(senderMail_) + ">\r\n";
    if (!xMailer_.empty()) header += "X-Mailer: PC\r\n";
    header += "To: ";
    for (std::size_t i = 0; i < recipients_.size(); ++i) {
        if (i > 0) header += ',';
        header += OneLine(recipients_[i].Name) + "<" + OneLine(recipients_[i].Mail) + ">";
    }
    header += "\r\n";
    header += subject_.empty() ? "Subject:  " : "Subject: " + OneLine(subject_);
    header += "\r\nMIME-Version: 1.0\r\n";
    if (attachments_.empty()) {
        header += "Content-type: text/plain; charset=\"" + charset_ + "\"\r\n";
        header += "Content-Transfer-Encoding: 7bit\r\n\r\n";
    } else {
        // kBoundary must be the same here, in front of each part and in the closing line, or the
        // receiver cannot split the message.
        header += std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n\r\n";
        header += std::string("--") + kBoundary + "\r\n";
        header += "Content-type: text/plain; charset=" + charset_ + "\r\n";
        header += "Content-Transfer-Encoding: 7bit\r\n\r\n";
    }
    return header;
}

// Sends one message, connecting first if there is no socket. After success the connection stays
// open, so a later call can use it again. An ECSmtp thrown during the exchange disconnects and is
// passed on to the caller.
void CSmtp::TransmitMail() {
    if (fd_ < 0 && !ConnectServer(server_, port_, SmtpSecurity::Keep, authenticate_)) throw ECSmtp(106);
    bool dataEndSent = false;
    try {
        // The attachments are checked before MAIL FROM, so a missing file, a directory or too
        // large a sum fails before the server has begun a mail transaction.
        long long total = 0;
        for (const std::string& path : attachments_) {
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw ECSmtp(404);
            total += info.st_size;
        }
        if (total > kMaxAttachmentBytes) throw ECSmtp(405);
        if (senderMail_.empty()) throw ECSmtp(201);
        Send("MAIL FROM:<" + OneLine(senderMail_) + ">\r\n", kMailFrom);
        AwaitReply(kMailFrom);
        if (recipients_.empty()) throw ECSmtp(203);
        for (const Recipient& recipient : recipients_) {
            Send("RCPT TO:<" + OneLine(recipient.Mail) + ">\r\n", kRcptTo);
            AwaitReply(kRcptTo);
        }
        Send("DATA\r\n", kData);
        AwaitReply(kData);
        SendMessageData();
        // Set before the terminator is sent, not after: once part of it may be on the wire, a
        // failure no longer proves that the server did not take the message.
        dataEndSent = true;
        Send("\r\n.\r\n", kDataEnd);
        AwaitReply(kDataEnd);
    } catch (ECSmtp& e) {
        // The flag is updated before Disconnect runs. The exception is caught by reference, so the
        // plain throw passes on the object that SetAfterDataEnd has marked.
        if (ConnectionLost(e.GetErrorNum())) greeted_ = false;
        if (dataEndSent) e.SetAfterDataEnd();
        Disconnect();
        throw;
    }
}

// Sends the header, the text and the attachments in that order but not the final dot line, which
// TransmitMail adds. A message without lines gets a body of one space.
void CSmtp::SendMessageData() {
    Send(BuildHeader(), kDataBlock);
    std::string text;
    for (const std::string& line : lines_)
        AppendBodyLine(text, line);
    if (lines_.empty()) text = " \r\n";
    for (std::size_t at = 0; at < text.size(); at += kSendBlock)
        Send(text.substr(at, kSendBlock), kDataBlock);

    for (const std::string& path : attachments_) {
        if (LastSeparator(path) == std::string::npos) continue;
        SendAttachment(path);
    }
    // The two leading dashes mark a boundary and the two trailing ones mark the end of the last
    // part.
    if (!attachments_.empty()) Send(std::string("\r\n--") + kBoundary + "--\r\n", kDataBlock);
}

void CSmtp::SendAttachment(const std::string& path) {
    // Drops the directory: "/tmp/a.png" gives "a.png".
    const std::string name = path.substr(LastSeparator(path) + 1);
    // An encoded word, which keeps a UTF-8 file name within ASCII in the part's header.
    const std::string encoded = "=?UTF-8?B?" + base64Encode(name) + "?=";
    std::string extension = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    // Upper case makes "a.png" and "A.PNG" choose the same type. The cast to unsigned char is
    // needed because toupper is undefined for negative values, which bytes of a UTF-8 name can be.
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* type = extension == "JPG" ? "image/jpg" : extension == "PNG" ? "image/png" : "text/plain";
    std::string part = std::string("--") + kBoundary + "\r\n";
    part += std::string("Content-Type: ") + type + "; name=\"" + encoded + "\"\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    part += "Content-Disposition: attachment; filename=\"" + encoded + "\"\r\n\r\n";
    Send(part, kDataBlock);

    std::ifstream in(path, std::ios::binary);
    // The file can have vanished since the check in TransmitMail. The throw leaves the message
    // without its final dot line.
    if (!in) throw ECSmtp(404);
    std::string block;
    char piece[kPieceBytes];
    for (;;) {
        // 54 is a multiple of 3, so each full piece encodes without '=' padding and only the last,
        // shorter one can carry it. A short read still reports its bytes through gcount; the next
        // read gives 0 and ends the loop.
        in.read(piece, kPieceBytes);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        block += base64Encode(std::string_view(piece, static_cast<std::size_t>(got)));
        block += "\r\n";
        if (block.size() >= kSendBlock) {
            Send(block, kDataBlock);
            block.clear();
        }
    }
    if (!block.empty()) Send(block, kDataBlock);
}
