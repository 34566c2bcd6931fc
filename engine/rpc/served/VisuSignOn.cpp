#include "engine/rpc/served/VisuSignOn.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/net/OpenSsl.h"
#include "engine/rpc/served/ProofThrottle.h"
#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/served/ViewRights.h"
#include "engine/rpc/served/VisuClientSlots.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace {

constexpr size_t kMaxAddressLength = 23;
constexpr int kChallengeBytes = 32;
constexpr const char* kFailed = "*F";
constexpr std::int64_t kUnprovedSlotMs = 30000;
constexpr int kUnprovedPerAddress = 2;

// 64 random hex digits and the parameters of the proof's key derivation.
std::string NewChallenge() {
    unsigned char bytes[kChallengeBytes];
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto || crypto->RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
    const std::string parameters = UserProofParameters();
    if (parameters.empty()) return std::string();
    return net::DigestHex(bytes, sizeof bytes) + parameters;
}

int ReadInt(std::string_view text) {
    bool ok = false;
    const int value = CStrToIntOk(text, ok);
    return ok ? value : 0;
}

std::vector<std::string> CopyUserLines() {
    std::shared_lock lock(EngineLock);
    return UserLines;
}

// The text after "User=".
std::string_view UserText(std::string_view line) {
    const size_t at = line.find("User=");
    return at == std::string_view::npos ? line : line.substr(at + 5);
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The push token of a sign-on's fourth field: 16 to 64 hex digits, else none
// (an older client gives no fourth field).
std::string PushToken(std::string_view text) {
    if (text.size() < 16 || text.size() > 64) return std::string();
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::string();
    return std::string(text);
}

void FreeSlot(TVisuClientSlot& s) {
    if (s.Active && VisuClientCount >= 1) --VisuClientCount;
    s.Active = false;
    s.Port = 0;
    s.Challenge.clear();
    s.UserChecked = false;
    s.Rights.clear();
}

// In a project with users: slots whose client proved no user within
// kUnprovedSlotMs are given back, and an address keeps at most
// kUnprovedPerAddress unproved slots besides the one signing on again (its
// oldest go). The caller holds VisuClientLock.
void GiveBackUnprovedSlots(const std::string& address, int port, std::int64_t nowMs) {
    for (TVisuClientSlot& s : VisuClientSlots)
        if (s.Port != 0 && !s.UserChecked && nowMs - s.SignOnMs >= kUnprovedSlotMs) FreeSlot(s);
    for (;;) {
        int count = 0;
        TVisuClientSlot* oldest = nullptr;
        for (TVisuClientSlot& s : VisuClientSlots) {
            if (s.Port == 0 || s.UserChecked || s.Address != address || s.Port == port) continue;
            ++count;
            if (!oldest || s.SignOnMs < oldest->SignOnMs) oldest = &s;
        }
        if (count < kUnprovedPerAddress || !oldest) return;
        FreeSlot(*oldest);
    }
}

} // namespace

std::string DescramblePassword(std::string_view scrambled) {
    if (scrambled.empty()) return std::string();
    const auto key = static_cast<unsigned char>(scrambled[0]);
    std::string out;
    for (char ch : scrambled.substr(1)) {
        const auto c = static_cast<unsigned char>(ch);
        const auto x = static_cast<unsigned char>(c ^ key);
        out += static_cast<char>(c >= 32 && x >= 32 ? x : c);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string UserLineWithoutPassword(std::string_view line) {
    const std::string_view user = UserText(line);
    const size_t first = user.find(';');
    const size_t second = first == std::string_view::npos ? first : user.find(';', first + 1);
    const std::string_view views =
        second == std::string_view::npos ? std::string_view() : user.substr(second + 1);
    return "User=" + std::string(user.substr(0, first)) + ";;" + std::string(views);
}

std::string UserPassword(std::string_view line) {
    const std::string field = StrField(UserText(line), 2, ';');
    if (field.find_first_not_of(' ') == std::string::npos) return std::string();
    return DescramblePassword(field);
}

std::string VisuSignOn(const std::string& argument, const std::string& projectVersion) {
    const std::string address = StrField(argument, 1, ';');
    const int port = ReadInt(StrField(argument, 2, ';'));
    const std::string kind = StrField(argument, 3, ';');
    const std::string token = PushToken(StrField(argument, 4, ';'));
    const std::vector<std::string> users = CopyUserLines();
    const std::string challenge = users.empty() ? std::string() : NewChallenge();
    int slot = -1;
    const std::int64_t nowMs = SteadyMs();
    {
        std::lock_guard lock(VisuClientLock);
        if (!users.empty()) GiveBackUnprovedSlots(address, port, nowMs);
        for (int i = 0; i < VisuClientSlotCount && slot < 0; ++i)
            if (VisuClientSlots[i].Address == address && VisuClientSlots[i].Port == port) slot = i;
        auto findFree = [&] {
            for (int i = 0; i < VisuClientSlotCount && slot < 0; ++i)
                if (!VisuClientSlots[i].Active && VisuClientSlots[i].Port == 0) slot = i;
        };
        findFree();
        if (slot < 0) {
            for (TVisuClientSlot& s : VisuClientSlots)
                if (!s.Active) s.Port = 0;
            findFree();
        }
        if (slot < 0) return "-1";
        if (address.size() > kMaxAddressLength) return std::string();
        TVisuClientSlot& s = VisuClientSlots[slot];
        if (!s.Active) ++VisuClientCount;
        s.Active = true;
        s.Address = address;
        s.Port = port;
        s.LastFailureTime = 0;
        s.Kind = kind.empty() ? 'V' : kind[0];
        s.Challenge = challenge;
        s.UserChecked = false;
        s.Rights.clear();
        s.SignOnMs = nowMs;
        s.PushPath = token.empty() ? std::string() : "/" + token;
    }
    WakeMainLoop(); // its pushes now run every pass
    std::string reply = IntToCStr(slot) + ";" + projectVersion;
    if (!token.empty()) reply += "@PTH:" + token; // the client may now refuse pushes without it
    if (!users.empty()) {
        reply += "@USR:" + IntToCStr(static_cast<int>(users.size())) + "#";
        for (const std::string& line : users)
            reply += UserLineWithoutPassword(line) + "#";
        reply += "@CHL:" + challenge;
    }
    static TCallerLines signOns("Signon Visu");
    signOns.Write(3, std::string(LogMsg::SignonVisu) + address + " -> ", IntToCStr(slot + 1));
    return reply;
}

std::string VisuSignOff(const std::string& argument) {
    const int slot = ReadInt(argument);
    if (slot < 0 || slot >= VisuClientSlotCount) return "0";
    std::string address;
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& s = VisuClientSlots[slot];
        s.Active = false;
        s.Port = 0;
        s.Challenge.clear();
        s.UserChecked = false;
        s.Rights.clear();
        address = s.Address;
        if (VisuClientCount >= 1) --VisuClientCount;
    }
    static TCallerLines signOffs("Signoff Visu");
    signOffs.Write(3, LogMsg::SignoffVisu, address);
    return "1";
}

int CheckVisuSignOn(const std::string& argument) {
    const int slot = ReadInt(StrField(argument, 1, ';'));
    if (slot < 0 || slot >= VisuClientSlotCount) return 4;
    const std::string address = StrField(argument, 2, ';');
    std::lock_guard lock(VisuClientLock);
    const TVisuClientSlot& s = VisuClientSlots[slot];
    if (!s.Active) return 3;
    return s.Address == address ? 1 : 2;
}

std::string VisuUserCheck(const std::string& argument, const std::string& caller) {
    const int slot = ReadInt(StrField(argument, 1, ';'));
    const std::string name = StrField(argument, 2, ';');
    std::string proof = StrField(argument, 3, ';');
    for (char& c : proof)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (slot < 0 || slot >= VisuClientSlotCount || name.empty()) return kFailed;
    std::string challenge;
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& s = VisuClientSlots[slot];
        if (!s.Active || s.Challenge.empty()) return kFailed;
        challenge = std::move(s.Challenge); // one attempt per challenge
        s.Challenge.clear();
    }
    const bool throttled = !caller.empty();
    if (throttled && !ProofAllowed(caller)) return kFailed; // too early: not even checked
    for (const std::string& line : CopyUserLines()) {
        const std::string_view user = UserText(line);
        if (StrField(user, 1, ';') != name) continue;
        const std::string expected = UserProofHex(name, UserPassword(line), challenge);
        if (expected.empty() || proof.size() != expected.size() ||
            net::OpenSsl()->CRYPTO_memcmp(proof.data(), expected.data(), expected.size()) != 0)
            break;
        if (throttled) ProofPassed(caller);
        const std::string rights = StrField(user, 3, ';');
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots[slot].UserChecked = VisuClientSlots[slot].Active;
        VisuClientSlots[slot].Rights = rights;
        return rights;
    }
    if (throttled) ProofFailed(caller);
    return kFailed;
}

std::optional<std::string> CheckedRightsAt(const std::string& address) {
    std::optional<std::string> rights;
    std::lock_guard lock(VisuClientLock);
    for (const TVisuClientSlot& s : VisuClientSlots) {
        if (!s.Active || s.Address != address || !s.UserChecked) continue;
        if (s.Rights.find_first_not_of("& ") == std::string::npos) return std::string(); // every view
        rights = rights ? *rights + "&" + s.Rights : s.Rights;
    }
    return rights;
}

TClientTrust ClientTrustAt(const std::string& address) {
    if (CopyUserLines().empty()) {
        std::lock_guard lock(VisuClientLock);
        for (const TVisuClientSlot& s : VisuClientSlots)
            if (s.Active && s.Address == address) return TClientTrust::SignedOnWithoutUsers;
        return TClientTrust::None;
    }
    const std::optional<std::string> rights = CheckedRightsAt(address);
    if (!rights) return TClientTrust::None;
    std::shared_lock lock(EngineLock);
    return InputInEveryView(*rights) ? TClientTrust::UserChecked : TClientTrust::UserLimited;
}

bool SignedOnClientAt(const std::string& address) {
    return ClientTrustAt(address) != TClientTrust::None;
}
