#pragma once
// MD5 digests (RFC 1321) for the mail logins, computed by OpenSSL. Misuse
// (updating or finalizing twice, reading a digest too early) writes a line to
// standard error and changes nothing; nothing throws.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

class MD5 {
public:
    MD5();
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void update(const unsigned char* bytes, std::size_t length);
    void update(std::string_view bytes);
    void finalize();
    // The 16 digest bytes; empty before finalize.
    std::string raw_digest() const;
    // The 32 lower-case hexadecimal digits; empty before finalize.
    std::string hex_digest() const;

private:
    struct ContextFree {
        void operator()(EVP_MD_CTX* ctx) const;
    };
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx_;
    unsigned char digest_[16] = {};
    bool finalized_ = false;
};

// Lower-case hex MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);
// HMAC-MD5 (RFC 2104) of the message with the key, in lower-case hex.
std::string HmacMd5Hex(std::string_view key, std::string_view message);
