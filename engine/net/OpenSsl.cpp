/*
 * Loads the TLS library on first use and fills a table of function pointers from it. Load runs
 * once, behind the static in Loaded; OpenSsl hands out the table only when it is complete.
 * DigestHex and Cleanse do not touch the table and work without the library.
 */
#include "engine/net/OpenSsl.h"

#include <dlfcn.h>
#include <string.h>

namespace net {

namespace {

#define HA_TEXT(x) #x
// Two steps, because # does not expand its argument: a major version of 3 must become "3" before
// it is joined to the name.
#define HA_NUMBER_TEXT(x) HA_TEXT(x)
// The library this build was compiled against; libcrypto comes with it.
constexpr const char* kLibrary = "libssl.so." HA_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);

struct TLoaded {
    TOpenSsl functions;
    std::string error;
    bool complete = false;
};

TLoaded Load() {
    TLoaded loaded;
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        loaded.error = why ? why : std::string(kLibrary) + " not found";
        return loaded;
    }
#define HA_OPENSSL_RESOLVE(name)                                                                             \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                    \
    if (!loaded.functions.name) {                                                                            \
        loaded.error = std::string(kLibrary) + " lacks " #name;                                              \
        return loaded;                                                                                       \
    }
    // One lookup per listed name. The first one missing returns with complete still false, so a
    // partly filled table is not handed out.
    HA_OPENSSL_FUNCTIONS(HA_OPENSSL_RESOLVE)
#undef HA_OPENSSL_RESOLVE
    loaded.complete = true; // the library stays loaded to the end
    return loaded;
}

const TLoaded& Loaded() {
    // A failed load is kept too and is not tried again.
    static const TLoaded loaded = Load();
    return loaded;
}

} // namespace

const TOpenSsl* OpenSsl() {
    const TLoaded& loaded = Loaded();
    return loaded.complete ? &loaded.functions : nullptr;
}

std::string OpenSslError() {
    return Loaded().error;
}

std::string DigestHex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // High half first: 0x3f gives "3", then "f".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

void Cleanse(void* data, std::size_t length) {
    if (length > 0) ::explicit_bzero(data, length);
}

} // namespace net
