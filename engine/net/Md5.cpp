/*
 * Computes MD5 and HMAC-MD5 digests through the function table that net::OpenSsl() hands out. An
 * object takes bytes with update, is closed by finalize and then gives its digest raw or as hex;
 * finalized_ guards that order. Md5Hex runs the whole sequence for one text, while HmacMd5Hex
 * makes a single library call and needs no object.
 */
#include "engine/net/Md5.h"

#include "engine/net/OpenSsl.h"

#include <cstdio>

namespace {

void Complain(const char* message) {
    std::fputs(message, stderr);
    std::fputs("\n", stderr);
}

} // namespace

void MD5::ContextFree::operator()(EVP_MD_CTX* ctx) const {
    net::OpenSsl()->EVP_MD_CTX_free(ctx); // loaded: the context came from it
}

// Without the library no context is made and the digest stays zero.
MD5::MD5() {
    if (const net::TOpenSsl* crypto = net::OpenSsl()) {
        ctx_.reset(crypto->EVP_MD_CTX_new());
        if (ctx_) crypto->EVP_DigestInit_ex(ctx_.get(), crypto->EVP_md5(), nullptr);
    } else {
        Complain(("MD5: no crypto library: " + net::OpenSslError()).c_str());
    }
}

MD5::~MD5() = default;

void MD5::update(const unsigned char* bytes, std::size_t length) {
    if (finalized_) {
        Complain("MD5::update:  Can't update a finalized digest!");
        return;
    }
    // Pieces add up: "ab" followed by "c" gives the digest of "abc". Length 0 is skipped, so the
    // null pointer an empty view may hold never reaches the library.
    if (ctx_ && length > 0) net::OpenSsl()->EVP_DigestUpdate(ctx_.get(), bytes, length);
}

void MD5::update(std::string_view bytes) {
    update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void MD5::finalize() {
    if (finalized_) {
        Complain("MD5::finalize:  Already finalized this digest!");
        return;
    }
    unsigned int length = 0;
    if (ctx_) net::OpenSsl()->EVP_DigestFinal_ex(ctx_.get(), digest_, &length);
    // Set even without a context, so raw_digest then returns 16 zero bytes instead of an empty
    // string.
    finalized_ = true;
}

std::string MD5::raw_digest() const {
    if (!finalized_) {
        Complain("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!");
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest_), sizeof digest_);
}

std::string MD5::hex_digest() const {
    if (!finalized_) {
        Complain("MD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
        return {};
    }
    return net::DigestHex(digest_, sizeof digest_);
}

std::string Md5Hex(std::string_view bytes) {
    MD5 md5;
    md5.update(bytes);
    md5.finalize();
    return md5.hex_digest();
}

std::string HmacMd5Hex(std::string_view key, std::string_view message) {
    const net::TOpenSsl* crypto = net::OpenSsl();
    // A missing library gives an empty string here, whereas Md5Hex then gives 32 zeros.
    if (!crypto) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!crypto->HMAC(crypto->EVP_md5(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &length))
        return {};
    return net::DigestHex(out, length);
}
