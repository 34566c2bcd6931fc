#include "engine/rpc/served/VisuSignOn.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/net/OpenSsl.h"
#include "engine/rpc/served/ProofThrottle.h"
#include "engine/rpc/served/RefusedCallerLog.h"
#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/served/ViewRights.h"
#include "engine/rpc/served/VisuClientSlots.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace {

constexpr size_t kMaxAddressLength = 23;
constexpr int kChallengeBytes = 32;
constexpr const char* kFailed = "*F";
constexpr const char* kRefused = "*A";
// A challenge serves one attempt within this time; a slot without a proved
// user is given back after it (at the next sign-on).
constexpr std::int64_t kChallengeLifeMs = 120000;
constexpr std::int64_t kUnprovedSlotMs = kChallengeLifeMs;
constexpr int kUnprovedPerAddress = 2;
// A new unproved slot is kept this long for its proof, against callers that
// sign on about as often as its own.
constexpr std::int64_t kProofTimeMs = 5000;
// How often an address got a slot lately: a count that halves every 10 s.
constexpr double kActivityHalfLifeMs = 10000;
constexpr std::size_t kMaxActiveAddresses = 4096;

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
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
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

void ForgetUser(TVisuClientSlot& s) {
    s.Challenge.clear();
    s.UserChecked = false;
    s.Rights.clear();
    s.PushObjects.reset();
}

void FreeSlot(TVisuClientSlot& s) {
    if (s.Active && VisuClientCount >= 1) --VisuClientCount;
    s.Active = false;
    s.Port = 0;
    ForgetUser(s);
}

// A slot held without a proved user: every slot in a project without users.
bool Unproved(const TVisuClientSlot& s) {
    return s.Port != 0 && !s.UserChecked;
}

// Sign-ons by real address (VisuSignOnActivity): at most
// kMaxActiveAddresses, the quietest go first.
std::map<std::string, TSignOnActivity>& activity = VisuSignOnActivity;

double Decayed(const TSignOnActivity& a, std::int64_t nowMs) {
    return a.Count * std::exp2(-static_cast<double>(nowMs - a.Ms) / kActivityHalfLifeMs);
}

double ActivityOf(const std::string& address, std::int64_t nowMs) {
    const auto it = activity.find(address);
    return it == activity.end() ? 0 : Decayed(it->second, nowMs);
}

void CountSignOn(const std::string& address, std::int64_t nowMs) {
    if (activity.size() >= kMaxActiveAddresses && activity.find(address) == activity.end()) {
        for (auto it = activity.begin(); it != activity.end();)
            it = Decayed(it->second, nowMs) < 1 ? activity.erase(it) : std::next(it);
        if (activity.size() >= kMaxActiveAddresses) {
            auto quietest = activity.begin();
            for (auto it = activity.begin(); it != activity.end(); ++it)
                if (Decayed(it->second, nowMs) < Decayed(quietest->second, nowMs)) quietest = it;
            activity.erase(quietest);
        }
    }
    TSignOnActivity& a = activity[address];
    a.Count = Decayed(a, nowMs) + 1;
    a.Ms = nowMs;
}

// Slots without a proved user in a project with users: slots unproved for
// kUnprovedSlotMs are given back, and the caller's real address keeps at
// most kUnprovedPerAddress of them besides the one it signs on with again
// (its oldest go). The caller holds VisuClientLock.
void GiveBackUnprovedSlots(const std::string& caller, int renewed, std::int64_t nowMs) {
    // the slot renewed goes at another caller's sign-on, so renewing cannot hold it
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        TVisuClientSlot& s = VisuClientSlots[i];
        if (i != renewed && Unproved(s) && nowMs - s.SignOnMs >= kUnprovedSlotMs) FreeSlot(s);
    }
    for (;;) {
        int count = 0;
        TVisuClientSlot* oldest = nullptr;
        for (int i = 0; i < VisuClientSlotCount; ++i) {
            TVisuClientSlot& s = VisuClientSlots[i];
            if (i == renewed || !Unproved(s) || s.Source != caller) continue;
            ++count;
            if (!oldest || s.SignOnMs < oldest->SignOnMs) oldest = &s;
        }
        if (count < kUnprovedPerAddress || !oldest) return;
        FreeSlot(*oldest);
    }
}

// With every slot taken: the oldest slot without a proved user whose
// challenge was spent (a proof was tried on it and failed or was refused) is
// of no use to its holder until it signs on again; it is given to the new
// caller. -1 when there is none. The caller holds VisuClientLock.
int TakeSpentSlot() {
    int oldest = -1;
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        const TVisuClientSlot& s = VisuClientSlots[i];
        if (!Unproved(s) || !s.Challenge.empty()) continue;
        if (oldest < 0 || s.ChallengeMs < VisuClientSlots[oldest].ChallengeMs) oldest = i;
    }
    if (oldest >= 0) FreeSlot(VisuClientSlots[oldest]);
    return oldest;
}

bool TrustedCaller(const std::string& caller) {
    return IsLocalAddress(caller) || InTrustedNetwork(caller);
}

int HeldBy(const std::string& source) {
    int held = 0;
    for (const TVisuClientSlot& s : VisuClientSlots)
        if (s.Port != 0 && s.Source == source) ++held;
    return held;
}

// With every slot taken: the slot a new sign-on displaces, or -1. Never a
// slot whose user proved a password, nor (without users) one of a local or
// trusted caller, nor one of the caller's own. A slot is taken from an
// address that holds two more slots than the caller, or that got slots more
// than twice as often as the caller and more than once (sign-ons answered
// "-1" do not count); with users also one kept past its proof time; a local
// or trusted caller takes any. Of those, the address that holds the most
// slots loses one first, then the one that got slots most often, its oldest
// slot. The caller holds VisuClientLock.
int DisplacedSlot(const std::string& caller, bool trusted, bool withUsers, std::int64_t nowMs) {
    const int callerHeld = HeldBy(caller);
    const double callerActivity = ActivityOf(caller, nowMs);
    int best = -1;
    int bestHeld = 0;
    double bestActivity = 0;
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        const TVisuClientSlot& s = VisuClientSlots[i];
        if (!Unproved(s) || s.Source == caller || (!withUsers && s.TrustedSource)) continue;
        const int held = HeldBy(s.Source);
        const double often = ActivityOf(s.Source, nowMs);
        const bool taken = trusted || held >= callerHeld + 2 || often > 2 * callerActivity + 1 ||
                           (withUsers && nowMs - s.SignOnMs >= kProofTimeMs);
        if (!taken) continue;
        const TVisuClientSlot* b = best < 0 ? nullptr : &VisuClientSlots[best];
        if (!b || held > bestHeld || (held == bestHeld && often > bestActivity) ||
            (held == bestHeld && often == bestActivity && s.SignOnMs < b->SignOnMs)) {
            best = i;
            bestHeld = held;
            bestActivity = often;
        }
    }
    if (best >= 0) FreeSlot(VisuClientSlots[best]);
    return best;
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

std::string VisuSignOn(const std::string& argument, const std::string& projectVersion,
                       const std::string& caller) {
    const std::string address = StrField(argument, 1, ';');
    const int port = ReadInt(StrField(argument, 2, ';'));
    const std::string kind = StrField(argument, 3, ';');
    const std::string token = PushToken(StrField(argument, 4, ';'));
    const bool trusted = TrustedCaller(caller);
    if (address != caller && !trusted) {
        LogRefusedCaller("comdravix 1001 naming another address",
                         caller); // pushes go only to the caller's own
        return kRefused;
    }
    const std::vector<std::string> users = CopyUserLines();
    const bool withUsers = !users.empty();
    const std::string challenge = withUsers ? NewChallenge() : std::string();
    int slot = -1;
    const std::int64_t nowMs = SteadyMs();
    {
        std::lock_guard lock(VisuClientLock);
        for (int i = 0; i < VisuClientSlotCount && slot < 0; ++i) {
            const TVisuClientSlot& s = VisuClientSlots[i];
            if (s.Address == address && s.Port == port && (s.Port == 0 || s.Source == caller)) slot = i;
        }
        if (withUsers) GiveBackUnprovedSlots(caller, slot, nowMs);
        // A free slot; one that another client of this address had last only
        // when no other is free, so that client's check (1300) cannot take
        // the new client's slot for its own.
        auto findFree = [&] {
            for (int pass = 0; pass < 2 && slot < 0; ++pass)
                for (int i = 0; i < VisuClientSlotCount && slot < 0; ++i) {
                    const TVisuClientSlot& s = VisuClientSlots[i];
                    if (!s.Active && s.Port == 0 && (pass == 1 || s.Address != address)) slot = i;
                }
        };
        findFree();
        if (slot < 0) {
            for (TVisuClientSlot& s : VisuClientSlots)
                if (!s.Active) {
                    s.Port = 0;
                    ForgetUser(s);
                }
            findFree();
        }
        if (slot < 0 && withUsers) slot = TakeSpentSlot();
        if (slot < 0) slot = DisplacedSlot(caller, trusted, withUsers, nowMs);
        if (slot < 0) return "-1";
        CountSignOn(caller, nowMs); // a caller told "-1" is not counted for trying again
        if (address.size() > kMaxAddressLength) return std::string();
        TVisuClientSlot& s = VisuClientSlots[slot];
        // a renewal without a proved user keeps its age: renewing holds no slot for longer
        const bool renewal = s.Port != 0 && s.Source == caller && !s.UserChecked;
        if (!s.Active) ++VisuClientCount;
        s.Active = true;
        s.Address = address;
        s.Port = port;
        s.Source = caller;
        s.TrustedSource = trusted;
        s.LastFailureTime = 0;
        s.Kind = kind.empty() ? 'V' : kind[0];
        ForgetUser(s);
        s.NeedsUser = withUsers;
        s.Challenge = challenge;
        s.ChallengeMs = nowMs;
        if (!renewal) s.SignOnMs = nowMs;
        s.PushPath = token.empty() ? std::string() : "/" + token;
    }
    WakeMainLoop(); // its pushes now run every pass
    std::string reply = IntToCStr(slot) + ";" + projectVersion;
    if (!token.empty()) reply += "@PTH:" + token; // the client may now refuse pushes without it
    if (withUsers) {
        reply += "@USR:" + IntToCStr(static_cast<int>(users.size())) + "#";
        for (const std::string& line : users)
            reply += UserLineWithoutPassword(line) + "#";
        reply += "@CHL:" + challenge;
    }
    static TCallerLines signOns("Signon Visu");
    signOns.Write(3, std::string(LogMsg::SignonVisu) + address + " -> ", IntToCStr(slot + 1));
    return reply;
}

std::string VisuSignOff(const std::string& argument, const std::string& caller) {
    const int slot = ReadInt(argument);
    if (slot < 0 || slot >= VisuClientSlotCount) return "0";
    std::string address;
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& s = VisuClientSlots[slot];
        if (s.Source != caller) return "1"; // another's slot: left as it is, and the answer tells nothing
        s.Active = false;
        s.Port = 0;
        ForgetUser(s);
        address = s.Address;
        if (VisuClientCount >= 1) --VisuClientCount;
    }
    static TCallerLines signOffs("Signoff Visu");
    signOffs.Write(3, LogMsg::SignoffVisu, address);
    return "1";
}

int CheckVisuSignOn(const std::string& argument, const std::string& caller) {
    const int slot = ReadInt(StrField(argument, 1, ';'));
    if (slot < 0 || slot >= VisuClientSlotCount) return 4;
    const std::string address = StrField(argument, 2, ';');
    const std::string port = StrField(argument, 3, ';'); // newer clients name their port too
    std::lock_guard lock(VisuClientLock);
    const TVisuClientSlot& s = VisuClientSlots[slot];
    if (!s.Active || s.Source != caller) return 3;          // another's slot reads as not signed on
    if (!port.empty() && ReadInt(port) != s.Port) return 3; // taken over by another client of the address
    return s.Address == address ? 1 : 2;
}

std::string VisuUserCheck(const std::string& argument, const std::string& caller) {
    const int slot = ReadInt(StrField(argument, 1, ';'));
    const std::string name = StrField(argument, 2, ';');
    std::string proof = StrField(argument, 3, ';');
    for (char& c : proof)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (slot < 0 || slot >= VisuClientSlotCount || name.empty()) return kFailed;
    const std::vector<std::string> users = CopyUserLines();
    bool known = false;
    std::size_t longest = 0;
    for (const std::string& line : users) {
        const std::string user = StrField(UserText(line), 1, ';');
        longest = std::max(longest, user.size());
        known = known || user == name;
    }
    std::string challenge;
    TProofPace pace = TProofPace::Quick;
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& s = VisuClientSlots[slot];
        // signed on (a failed push may have made it dormant) by this caller, with a live challenge
        const bool ours = s.Port != 0 && s.Source == caller;
        const std::int64_t age = SteadyMs() - s.ChallengeMs;
        if (ours && (s.Challenge.empty() || age > kChallengeLifeMs)) return kFailed;
        if (ours) {
            if (age >= PersonsPaceAfter.count()) pace = TProofPace::PersonsPace;
            challenge = std::move(s.Challenge); // one attempt per challenge
            s.Challenge.clear();
        }
    }
    // Another's slot (or one taken over since): no challenge of the caller's
    // was checked, so it tells the caller nothing and counts for nothing.
    if (challenge.empty()) return kFailed;
    if (name.size() > longest) return kFailed;                    // no user's name: neither counted nor kept
    const std::string countedName = known ? name : std::string(); // the name table keeps users only
    if (!AdmitProof(caller, countedName, pace)) return kFailed;   // not even checked
    for (const std::string& line : users) {
        const std::string_view user = UserText(line);
        if (StrField(user, 1, ';') != name) continue;
        const std::string expected = UserProofHex(name, UserPassword(line), challenge);
        if (expected.empty() || proof.size() != expected.size() ||
            net::OpenSsl()->CRYPTO_memcmp(proof.data(), expected.data(), expected.size()) != 0)
            break;
        ProofPassed(caller, pace);
        const std::string rights = StrField(user, 3, ';');
        std::shared_ptr<const std::vector<bool>> objects = VisibleObjects(rights);
        {
            std::lock_guard lock(VisuClientLock);
            TVisuClientSlot& s = VisuClientSlots[slot];
            if (s.Port == 0 || s.Source != caller) return kFailed; // signed off meanwhile
            if (!s.Active) ++VisuClientCount;                      // it answered: no longer dormant
            s.Active = true;
            s.UserChecked = true;
            s.Rights = rights;
            s.PushObjects = std::move(objects);
        }
        WakeMainLoop();
        return rights;
    }
    ProofFailed(caller, countedName);
    static TCallerLines wrongProofs("Wrong user proofs");
    wrongProofs.Write(3, "Wrong user proof for " + CallerText(name) + " from ",
                      caller); // only checked proofs
    return kFailed;
}

std::optional<std::string> CheckedRightsAt(const std::string& address) {
    std::optional<std::string> rights;
    std::lock_guard lock(VisuClientLock);
    for (const TVisuClientSlot& s : VisuClientSlots) {
        // a dormant slot (a push failed) keeps its user's rights for its address
        if (s.Port == 0 || s.Source != address || !s.UserChecked) continue;
        if (s.Rights.find_first_not_of("& ") == std::string::npos) return std::string(); // every view
        rights = rights ? *rights + "&" + s.Rights : s.Rights;
    }
    return rights;
}

TClientTrust ClientTrustAt(const std::string& address) {
    if (CopyUserLines().empty()) {
        std::lock_guard lock(VisuClientLock);
        for (const TVisuClientSlot& s : VisuClientSlots)
            if (s.Port != 0 && s.Source == address) return TClientTrust::SignedOnWithoutUsers;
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
