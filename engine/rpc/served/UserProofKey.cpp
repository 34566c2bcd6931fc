/*
 * Computes a user's proof from both ends. UserProofHex is the engine's side, with the salt of this
 * run and the kept keys; UserProofFromChallenge reads rounds and salt out of the challenge and
 * derives anew on each call. Both run Derive and then HmacSha256Hex over the complete challenge,
 * so their results agree only if name, password and challenge text are the same byte for byte.
 * KeyLock guards the salt and the kept keys, and an empty string stands for failure throughout.
 */
#include "engine/rpc/served/UserProofKey.h"

#include "common/NumberText.h"
#include "engine/net/OpenSsl.h"

#include <map>
#include <mutex>

namespace {

// UserProofParameters writes this text and UserProofFromChallenge searches for it; the closing '$'
// belongs to it, so the rounds start right behind.
constexpr std::string_view kScheme = "$pbkdf2-sha256$";
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int kRounds = 1; // fuzzing builds: every input would pay the full derivation
#else
constexpr int kRounds = 100000;
#endif
// Bounds the rounds read from a challenge text, which would otherwise decide alone how long Derive
// runs.
constexpr int kMaxRounds = 10'000'000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr std::size_t kMaxKeptKeys = 64;

std::mutex KeyLock;
std::string RunSalt;                          // guarded by KeyLock
std::map<std::string, std::string> KeptKeys; // name '\0' password -> key, guarded by KeyLock

std::string Derive(std::string_view name, std::string_view password, int rounds, std::string_view salt) {
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto || rounds < 1 || rounds > kMaxRounds) return std::string();
    const std::string input = std::string(salt) + std::string(name);
    std::string key(kKeyBytes, '\0');
    if (crypto->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                  reinterpret_cast<const unsigned char*>(input.data()),
                                  static_cast<int>(input.size()), rounds, crypto->EVP_sha256(), kKeyBytes,
                                  reinterpret_cast<unsigned char*>(key.data())) != 1)
        return std::string();
    return key;
}

// Made on first use and then fixed, because the kept keys depend on it. When no random bytes come,
// it stays empty and the next call tries again.
std::string SaltOfRun() {
    std::lock_guard lock(KeyLock);
    if (RunSalt.empty()) {
        unsigned char bytes[kSaltBytes];
        const net::TOpenSsl* crypto = net::OpenSsl();
        if (crypto && crypto->RAND_bytes(bytes, sizeof bytes) == 1)
            RunSalt.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return RunSalt;
}

// Upper-case digits give -1, so a salt written with them is rejected.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view text) {
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto) return std::string();
    // The buffer fits the longest digest of the library; for SHA-256 length becomes 32, which
    // gives 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!crypto->HMAC(crypto->EVP_sha256(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length))
        return std::string();
    return net::DigestHex(digest, length);
}

int UserProofRounds() {
    return kRounds;
}

std::string UserProofParameters() {
    const std::string salt = SaltOfRun();
    if (salt.empty()) return std::string();
    return std::string(kScheme) + IntToCStr(kRounds) + "$" +
           net::DigestHex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
}

std::string UserProofHex(std::string_view name, std::string_view password, std::string_view challenge) {
    const std::string salt = SaltOfRun();
    if (salt.empty()) return std::string();
    // The zero byte keeps pairs apart that would otherwise run together, such as "ab" with "c" and
    // "a" with "bc".
    const std::string id = std::string(name) + '\0' + std::string(password);
    std::string key;
    {
        std::lock_guard lock(KeyLock);
        if (const auto kept = KeptKeys.find(id); kept != KeptKeys.end()) key = kept->second;
    }
    // Two threads may both miss and derive the same key. That costs time only: the results are
    // equal, and emplace leaves the entry that came first.
    if (key.empty()) {
        key = Derive(name, password, kRounds, salt); // a CPU step of its own, outside the lock
        if (key.empty()) return std::string();
        std::lock_guard lock(KeyLock);
        // A full map is emptied as a whole instead of dropping single entries; users seen later
        // pay one derivation again. The keys go through Cleanse first, since clear() frees memory
        // without overwriting it.
        if (KeptKeys.size() >= kMaxKeptKeys) {
            for (auto& [_, kept] : KeptKeys)
                net::Cleanse(kept.data(), kept.size());
            KeptKeys.clear();
        }
        KeptKeys.emplace(id, key);
    }
    std::string proof = HmacSha256Hex(key, challenge);
    net::Cleanse(key.data(), key.size());
    return proof;
}

std::string UserProofFromChallenge(std::string_view name, std::string_view password, std::string_view challenge) {
    // For "...$pbkdf2-sha256$100000$0a1f", rest is "100000$0a1f", dollar is 6, the rounds are
    // 100000 and the salt is the two bytes 10 and 31.
    const size_t at = challenge.find(kScheme);
    if (at == std::string_view::npos) return std::string();
    const std::string_view rest = challenge.substr(at + kScheme.size());
    const size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return std::string();
    bool ok = false;
    const int rounds = CStrToIntOk(rest.substr(0, dollar), ok);
    const std::string_view saltHex = rest.substr(dollar + 1);
    // Two hex digits make one byte, so an odd length cannot be a salt; the check also keeps the i
    // + 1 below in range.
    if (!ok || saltHex.empty() || saltHex.size() % 2 != 0) return std::string();
    std::string salt;
    for (size_t i = 0; i < saltHex.size(); i += 2) {
        const int high = HexDigit(saltHex[i]);
        const int low = HexDigit(saltHex[i + 1]);
        if (high < 0 || low < 0) return std::string();
        salt += static_cast<char>(high * 16 + low);
    }
    std::string key = Derive(name, password, rounds, salt);
    if (key.empty()) return std::string();
    std::string proof = HmacSha256Hex(key, challenge);
    net::Cleanse(key.data(), key.size());
    return proof;
}
