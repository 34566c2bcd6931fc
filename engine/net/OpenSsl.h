// The TLS and crypto library, loaded when it is first asked for: the engine's
// start then does not wait for the dynamic linker to bind its thousands of
// symbols, and a project that sends no mail over TLS, asks no HTTPS address and
// signs on no client never loads it.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

namespace net {

// The library's functions the engine calls, under their own names. Macros of
// the headers that stand for a control call (SSL_CTX_set_mode and the like) go
// through SSL_CTX_ctrl and SSL_ctrl here.
struct TOpenSsl {
#define HA_OPENSSL_FUNCTIONS(F)                                                                              \
    F(ERR_clear_error)                                                                                       \
    F(ERR_error_string_n)                                                                                    \
    F(ERR_get_error)                                                                                         \
    F(CRYPTO_memcmp)                                                                                         \
    F(RAND_bytes)                                                                                            \
    F(EVP_Digest)                                                                                            \
    F(EVP_DigestFinal_ex)                                                                                    \
    F(EVP_DigestInit_ex)                                                                                     \
    F(EVP_DigestUpdate)                                                                                      \
    F(EVP_MD_CTX_free)                                                                                       \
    F(EVP_MD_CTX_new)                                                                                        \
    F(EVP_md5)                                                                                               \
    F(EVP_sha256)                                                                                            \
    F(HMAC)                                                                                                  \
    F(PKCS5_PBKDF2_HMAC)                                                                                     \
    F(X509_VERIFY_PARAM_set1_ip_asc)                                                                         \
    F(X509_VERIFY_PARAM_set_hostflags)                                                                       \
    F(X509_verify_cert_error_string)                                                                         \
    F(TLS_client_method)                                                                                     \
    F(SSL_CTX_ctrl)                                                                                          \
    F(SSL_CTX_free)                                                                                          \
    F(SSL_CTX_load_verify_locations)                                                                         \
    F(SSL_CTX_new)                                                                                           \
    F(SSL_CTX_set_default_verify_paths)                                                                      \
    F(SSL_CTX_set_verify)                                                                                    \
    F(SSL_connect)                                                                                           \
    F(SSL_ctrl)                                                                                              \
    F(SSL_free)                                                                                              \
    F(SSL_get0_param)                                                                                        \
    F(SSL_get_error)                                                                                         \
    F(SSL_get_verify_result)                                                                                 \
    F(SSL_new)                                                                                               \
    F(SSL_pending)                                                                                           \
    F(SSL_read_ex)                                                                                           \
    F(SSL_set1_host)                                                                                         \
    F(SSL_set_fd)                                                                                            \
    F(SSL_shutdown)                                                                                          \
    F(SSL_write_ex)
#define HA_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
    HA_OPENSSL_FUNCTIONS(HA_OPENSSL_MEMBER)
#undef HA_OPENSSL_MEMBER
};

// The loaded library; nullptr when it or one of the functions is missing
// (OpenSslError then says why). Loaded once, by the first caller of any thread.
const TOpenSsl* OpenSsl();
std::string OpenSslError();

// A digest's bytes as lower-case hex text.
std::string DigestHex(const unsigned char* bytes, std::size_t length);

// Overwrites a secret's bytes in a way the compiler keeps.
void Cleanse(void* data, std::size_t length);

} // namespace net
