// The OpenSSL functions the engine calls, loaded when the first of them is
// called (TLS, digests, random bytes) rather than at program start: the
// libraries' relocation and pages then cost nothing until a feature needs
// them. Linked into the Dravix program only; the libraries and tests link
// OpenSSL directly. Each function forwards to the library's own; should the
// library not load, the reason goes to standard error once and every call
// fails as the function reports failures (cleansing and comparing still work).
#include <dlfcn.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdio>

namespace {

// The handle is a function-local static, so the load is tried once even when several threads make
// the first call together. A failed load stays null and is not tried again, which is why the
// message appears once.
void* Library() {
    static void* const handle = [] {
        // libssl brings libcrypto; symbols are looked up in both through this handle.
        void* h = ::dlopen(HA_SSL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!h) std::fprintf(stderr, "Dravix: %s cannot be loaded: %s\n", HA_SSL_SONAME, ::dlerror());
        return h;
    }();
    return handle;
}

// Null means either that the library did not load or that it lacks the name; the forwarders take
// their fallback in both cases.
void* Symbol(const char* name) {
    void* library = Library();
    return library ? ::dlsym(library, name) : nullptr;
}

} // namespace

// Declares real with the type of the function being forwarded, looked up at that function's first
// call and kept. The lookup goes through the library's handle, so it finds the library's function
// and not the one of the same name here, which would call itself without end.
#define HA_REAL(name) static const auto real = reinterpret_cast<decltype(&::name)>(Symbol(#name))

int CRYPTO_memcmp(const void* a, const void* b, size_t len) {
    HA_REAL(CRYPTO_memcmp);
    if (real) return real(a, b, len);
    const auto* x = static_cast<const volatile unsigned char*>(a);
    const auto* y = static_cast<const volatile unsigned char*>(b);
    unsigned char diff = 0;
    // Each byte pair is visited and its difference ORed in, so the time does not tell where the
    // buffers differ. For example 0x41 against 0x43 leaves 0x02, which later equal bytes cannot
    // clear; 0 means equal.
    for (size_t i = 0; i < len; ++i)
        diff = static_cast<unsigned char>(diff | (x[i] ^ y[i]));
    return diff;
}

void OPENSSL_cleanse(void* ptr, size_t len) {
    HA_REAL(OPENSSL_cleanse);
    if (real) return real(ptr, len);
    // The volatile pointer keeps the compiler from dropping these stores when the buffer is not
    // read again.
    auto* p = static_cast<volatile unsigned char*>(ptr);
    for (size_t i = 0; i < len; ++i)
        p[i] = 0;
}

void ERR_clear_error() {
    HA_REAL(ERR_clear_error);
    if (real) real();
}

void ERR_error_string_n(unsigned long e, char* buf, size_t len) {
    HA_REAL(ERR_error_string_n);
    if (real) return real(e, buf, len);
    // The error code is ignored here. snprintf cuts the text to len and terminates it; with len 0
    // nothing is written.
    if (len > 0) std::snprintf(buf, len, "%s not loaded", HA_SSL_SONAME);
}

// 0 is the library's sign for an empty error queue, so a loop that drains the queue ends.
unsigned long ERR_get_error() {
    HA_REAL(ERR_get_error);
    return real ? real() : 0;
}

// 0 is the failure result of the digest calls, where success is 1. The fallback leaves md and size
// unwritten, so a caller must check the result before using them.
int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
    HA_REAL(EVP_Digest);
    return real ? real(data, count, md, size, type, impl) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s) {
    HA_REAL(EVP_DigestFinal_ex);
    return real ? real(ctx, md, s) : 0;
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
    HA_REAL(EVP_DigestInit_ex);
    return real ? real(ctx, type, impl) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* d, size_t cnt) {
    HA_REAL(EVP_DigestUpdate);
    return real ? real(ctx, d, cnt) : 0;
}

// Without the library EVP_MD_CTX_new gave out null, so there is nothing to free.
void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
    HA_REAL(EVP_MD_CTX_free);
    if (real) real(ctx);
}

EVP_MD_CTX* EVP_MD_CTX_new() {
    HA_REAL(EVP_MD_CTX_new);
    return real ? real() : nullptr;
}

const EVP_MD* EVP_md5() {
    HA_REAL(EVP_md5);
    return real ? real() : nullptr;
}

const EVP_MD* EVP_sha256() {
    HA_REAL(EVP_sha256);
    return real ? real() : nullptr;
}

// Null reports the failure; md and md_len are not written then.
unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data,
                    size_t data_len, unsigned char* md, unsigned int* md_len) {
    HA_REAL(HMAC);
    return real ? real(evp_md, key, key_len, data, data_len, md, md_len) : nullptr;
}

// Success is 1. On the fallback's 0 the buffer holds no random bytes, so the result has to be
// checked before the buffer is used.
int RAND_bytes(unsigned char* buf, int num) {
    HA_REAL(RAND_bytes);
    return real ? real(buf, num) : 0;
}

// Several OpenSSL context settings are macros over this call, such as the minimum protocol
// version, so they pass through here without a forwarder of their own.
long SSL_CTX_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg) {
    HA_REAL(SSL_CTX_ctrl);
    return real ? real(ctx, cmd, larg, parg) : 0;
}

void SSL_CTX_free(SSL_CTX* ctx) {
    HA_REAL(SSL_CTX_free);
    if (real) real(ctx);
}

int SSL_CTX_load_verify_locations(SSL_CTX* ctx, const char* file, const char* path) {
    HA_REAL(SSL_CTX_load_verify_locations);
    return real ? real(ctx, file, path) : 0;
}

SSL_CTX* SSL_CTX_new(const SSL_METHOD* method) {
    HA_REAL(SSL_CTX_new);
    return real ? real(method) : nullptr;
}

int SSL_CTX_set_default_verify_paths(SSL_CTX* ctx) {
    HA_REAL(SSL_CTX_set_default_verify_paths);
    return real ? real(ctx) : 0;
}

void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback) {
    HA_REAL(SSL_CTX_set_verify);
    if (real) real(ctx, mode, callback);
}

// A negative result leads the caller to SSL_get_error, whose fallback then names a fatal error.
int SSL_connect(SSL* ssl) {
    HA_REAL(SSL_connect);
    return real ? real(ssl) : -1;
}

// The counterpart of SSL_CTX_ctrl for one connection; the macro that sets the TLS server name ends
// up here.
long SSL_ctrl(SSL* ssl, int cmd, long larg, void* parg) {
    HA_REAL(SSL_ctrl);
    return real ? real(ssl, cmd, larg, parg) : 0;
}

void SSL_free(SSL* ssl) {
    HA_REAL(SSL_free);
    if (real) real(ssl);
}

X509_VERIFY_PARAM* SSL_get0_param(SSL* ssl) {
    HA_REAL(SSL_get0_param);
    return real ? real(ssl) : nullptr;
}

// SSL_ERROR_SSL is fatal; a want-read or want-write code would make a caller wait and try again.
int SSL_get_error(const SSL* ssl, int ret) {
    HA_REAL(SSL_get_error);
    return real ? real(ssl, ret) : SSL_ERROR_SSL;
}

// The fallback must not be 0, because 0 is X509_V_OK and would read as a verified certificate.
long SSL_get_verify_result(const SSL* ssl) {
    HA_REAL(SSL_get_verify_result);
    return real ? real(ssl) : X509_V_ERR_UNSPECIFIED;
}

SSL* SSL_new(SSL_CTX* ctx) {
    HA_REAL(SSL_new);
    return real ? real(ctx) : nullptr;
}

int SSL_pending(const SSL* ssl) {
    HA_REAL(SSL_pending);
    return real ? real(ssl) : 0;
}

// 0 means that nothing was read; the fallback leaves readbytes as it was.
int SSL_read_ex(SSL* ssl, void* buf, size_t num, size_t* readbytes) {
    HA_REAL(SSL_read_ex);
    return real ? real(ssl, buf, num, readbytes) : 0;
}

int SSL_set1_host(SSL* ssl, const char* hostname) {
    HA_REAL(SSL_set1_host);
    return real ? real(ssl, hostname) : 0;
}

int SSL_set_fd(SSL* ssl, int fd) {
    HA_REAL(SSL_set_fd);
    return real ? real(ssl, fd) : 0;
}

// The fallback is -1 because 0 from SSL_shutdown means that the close was sent and the peer's
// answer is still due.
int SSL_shutdown(SSL* ssl) {
    HA_REAL(SSL_shutdown);
    return real ? real(ssl) : -1;
}

int SSL_write_ex(SSL* ssl, const void* buf, size_t num, size_t* written) {
    HA_REAL(SSL_write_ex);
    return real ? real(ssl, buf, num, written) : 0;
}

const SSL_METHOD* TLS_client_method() {
    HA_REAL(TLS_client_method);
    return real ? real() : nullptr;
}

int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* ipasc) {
    HA_REAL(X509_VERIFY_PARAM_set1_ip_asc);
    return real ? real(param, ipasc) : 0;
}

void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM* param, unsigned int flags) {
    HA_REAL(X509_VERIFY_PARAM_set_hostflags);
    if (real) real(param, flags);
}

// A fixed text instead of null, so a caller can put the result straight into a message.
const char* X509_verify_cert_error_string(long n) {
    HA_REAL(X509_verify_cert_error_string);
    return real ? real(n) : "certificate check unavailable";
}
