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
#include <array>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace {

constexpr size_t kMaxAddressLength = 23;
constexpr int kSecretBytes = 32;
constexpr const char* kFailed = "*F";
constexpr const char* kRefused = "*A";
// A proof the engine did not check (no sign-on waiting, the throttle, the
// slot taken meanwhile): the client signs on again. Older clients read it as
// any failed check.
constexpr const char* kNotChecked = "*R";
// A right proof of a user who holds as many slots as a user may (TUserShare):
// no further slot for her.
constexpr const char* kUserSlotsFull = "*U";
// A right proof of a user who holds fewer, when the slots left are kept for
// users who signed on lately: she waits until a slot is given back. Said to
// clients that read it (a fifth field holding "K"); others are told "*R".
constexpr const char* kSlotsKept = "*K";

constexpr int kDeviceTokenBytes = 16;

// A fresh device token: 32 hex digits; empty when no random bytes could be had.
std::string NewDeviceToken() {
    unsigned char bytes[kDeviceTokenBytes];
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto || crypto->RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// The device token of a check's sixth field: 32 hex digits (lower case), else none.
std::string DeviceToken(std::string_view text) {
    if (text.size() != 2 * kDeviceTokenBytes) return std::string();
    std::string token;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::string();
        token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return token;
}

// What the engine keeps of a device token: an HMAC keyed with the token over the
// name and the user's password, so a password change ends it and the kept marks
// alone prove nothing.
std::string DeviceMark(const std::string& token, const std::string& name, const std::string& password) {
    return token.empty() ? std::string() : HmacSha256Hex(token, name + '\n' + password);
}

// The secret of this run that the challenges are derived with; empty when no
// random bytes could be had.
std::string RunSecret() {
    static std::mutex lock;
    static std::string secret; // guarded by lock
    std::lock_guard hold(lock);
    if (secret.empty()) {
        unsigned char bytes[kSecretBytes];
        const net::TOpenSsl* crypto = net::OpenSsl();
        if (crypto && crypto->RAND_bytes(bytes, sizeof bytes) == 1)
            secret.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return secret;
}

// The challenge of a sign-on: 64 hex digits of an HMAC over everything the
// sign-on keeps (the caller, where pushes go, the slot told and its number in
// this run), keyed with the run's secret, and the parameters of the proof's key
// derivation. Unpredictable for anyone without the secret, different for
// every sign-on, and computed again at the proof from what the sign-on kept.
std::string ChallengeOf(const TPendingSignOn& p) {
    const std::string secret = RunSecret();
    const std::string parameters = UserProofParameters();
    if (secret.empty() || parameters.empty()) return std::string();
    const std::string text = p.Source + '\n' + p.Address + '\n' + IntToCStr(p.Port) + '\n' + p.Kind + '\n' +
                             p.PushPath + '\n' + IntToCStr(p.Slot) + '\n' + std::to_string(p.Seq);
    const std::string mac = HmacSha256Hex(secret, text);
    return mac.empty() ? std::string() : mac + parameters;
}

int ReadInt(std::string_view text) {
    bool ok = false;
    const int value = CStrToIntOk(text, ok);
    return ok ? value : 0;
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

void FreeSlot(TVisuClientSlot& s) {
    if (s.Active && VisuClientCount >= 1) --VisuClientCount;
    s.Active = false;
    s.Port = 0;
    ForgetSlotUser(s);
}

// Drops the sign-on whose challenge a proof used. Takes VisuClientLock.
void ForgetSignOn(const TPendingSignOn& used) {
    std::lock_guard lock(VisuClientLock);
    PendingSignOns.Forget(used.Source, used.Seq);
}

bool FreeAt(const TVisuClientSlot& s) {
    return !s.Active && s.Port == 0;
}

bool Dormant(const TVisuClientSlot& s) {
    return !s.Active && s.Port != 0;
}

bool Holds(const TVisuClientSlot& s, const std::string& source, const std::string& address, int port) {
    return s.Port != 0 && s.Port == port && s.Source == source && s.Address == address;
}

// The slot a sign-on with users is told: the client's own, else the first
// free one, else the first dormant one, by the proved clients alone (a
// sign-on holds no slot, so strangers' sign-ons change nothing here); the
// caller's other waiting clients each get another one while there are
// enough. -1 when every slot is active. The caller holds VisuClientLock.
int SlotToTell(const std::string& caller, const std::string& address, int port, std::int64_t nowMs) {
    for (int i = 0; i < VisuClientSlotCount; ++i)
        if (Holds(VisuClientSlots[i], caller, address, port)) return i;
    const auto toldHere = PendingSignOns.ToldToOthers(caller, address, port, nowMs);
    for (const bool shareAtLast : {false, true})
        for (const auto usable : {FreeAt, Dormant})
            for (int i = 0; i < VisuClientSlotCount; ++i)
                if (usable(VisuClientSlots[i]) && (shareAtLast || !toldHere[static_cast<std::size_t>(i)]))
                    return i;
    return -1;
}

// Part of the sign-on without users: the client's own slot, else a free
// one, else (every dormant slot released) the first. -1 when all are active.
// The caller holds VisuClientLock.
int SlotWithoutUsers(const std::string& caller, const std::string& address, int port) {
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        const TVisuClientSlot& s = VisuClientSlots[i];
        if (s.Address == address && s.Port == port && (s.Port == 0 || s.Source == caller)) return i;
    }
    // A free slot; one that another client of this address had last only
    // when no other is free, so that client's check (1300) cannot take the
    // new client's slot for its own.
    auto findFree = [&] {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < VisuClientSlotCount; ++i) {
                const TVisuClientSlot& s = VisuClientSlots[i];
                if (FreeAt(s) && (pass == 1 || s.Address != address)) return i;
            }
        return -1;
    };
    int slot = findFree();
    if (slot >= 0) return slot;
    for (TVisuClientSlot& s : VisuClientSlots)
        if (!s.Active) {
            s.Port = 0;
            ForgetSlotUser(s);
        }
    return findFree();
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
    const bool trusted = IsLocalOrTrusted(caller);
    if (address != caller && !trusted) {
        LogRefusedCaller("comdravix 1001 naming another address",
                         caller); // pushes go only to the caller's own
        return kRefused;
    }
    const std::vector<std::string> users = CopyProjectUserLines();
    const bool withUsers = !users.empty();
    const std::string pushPath = token.empty() ? std::string() : "/" + token;
    const char kindLetter = kind.empty() ? 'V' : kind[0];
    int slot = -1;
    std::string challenge;
    {
        std::lock_guard lock(VisuClientLock);
        const std::int64_t nowMs = SteadyMs();
        slot = withUsers ? SlotToTell(caller, address, port, nowMs) : SlotWithoutUsers(caller, address, port);
        if (slot < 0) return "-1";
        if (address.size() > kMaxAddressLength) return std::string();
        if (withUsers) {
            // no slot until a user proves: the sign-on only waits for its proof
            TPendingSignOn signOn{caller, address, port, kindLetter, pushPath, nowMs, slot, PendingSignOns.NextSeq()};
            challenge = ChallengeOf(signOn);
            if (challenge.empty()) return std::string();
            // A table full of young sign-ons keeps this one out: its proof is
            // answered as not checked and the client signs on again.
            PendingSignOns.Keep(std::move(signOn));
        } else {
            TVisuClientSlot& s = VisuClientSlots[slot];
            if (!s.Active) ++VisuClientCount;
            s.Active = true;
            s.Address = address;
            s.Port = port;
            s.Source = caller;
            s.LastFailure.reset();
            s.Kind = kindLetter;
            ForgetSlotUser(s);
            s.NeedsUser = false;
            s.PushPath = pushPath;
        }
    }
    if (!withUsers) WakeMainLoop(); // its pushes now run every pass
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
        // a client that gives back the slot it was told stops waiting for its proof
        PendingSignOns.ForgetSlot(caller, slot);
        TVisuClientSlot& s = VisuClientSlots[slot];
        if (s.Source != caller) return "1"; // another's slot: left as it is, and the answer tells nothing
        s.Active = false;
        s.Port = 0;
        ForgetSlotUser(s);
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
    // A client that reads "*R:seconds" says so in a fourth field "W", one that
    // reads "*K" in a fifth holding "K".
    const bool tellsWait = StrField(argument, 4, ';') == "W";
    const bool readsKept = StrField(argument, 5, ';').find('K') != std::string::npos;
    // One that keeps a device token says so with "T" there, and gives the one it
    // holds in a sixth field.
    const bool takesToken = StrField(argument, 5, ';').find('T') != std::string::npos;
    const std::string deviceToken = DeviceToken(StrField(argument, 6, ';'));
    for (char& c : proof)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (slot < 0 || slot >= VisuClientSlotCount || name.empty()) return kFailed;
    const std::vector<std::string> users = CopyProjectUserLines();
    std::size_t longest = 0;
    const std::string* userLine = nullptr;
    for (const std::string& line : users) {
        const std::string user = StrField(UserText(line), 1, ';');
        longest = std::max(longest, user.size());
        if (user == name && !userLine) userLine = &line;
    }
    TPendingSignOn signOn;
    {
        std::lock_guard lock(VisuClientLock);
        // the caller's latest sign-on told this slot
        const TPendingSignOn* latest = PendingSignOns.Latest(caller, slot, SteadyMs());
        // None (lapsed, given back, or another's slot): nothing was checked;
        // the client signs on again for a fresh challenge.
        if (!latest) return kNotChecked;
        signOn = *latest;
    }
    if (name.size() > longest) { // no user's name: neither counted nor kept
        ForgetSignOn(signOn);
        return kFailed;
    }
    const TProofPace pace =
        SteadyMs() - signOn.Ms >= PersonsPaceAfter.count() ? TProofPace::PersonsPace : TProofPace::Quick;
    const std::string countedName = userLine ? name : std::string(); // the name table keeps users only
    const std::string mark = userLine ? DeviceMark(deviceToken, name, UserPassword(*userLine)) : std::string();
    const TProofAdmission admission =
        mark.empty() ? AdmitProof(caller, countedName, pace) : AdmitDeviceProof(caller, countedName, mark, pace);
    if (!admission) // the challenge stays for a later try
        return tellsWait ? std::string(kNotChecked) + ":" + IntToCStr(admission.WaitSeconds) : kNotChecked;
    ForgetSignOn(signOn); // one checked proof per challenge
    const std::string_view user = userLine ? UserText(*userLine) : std::string_view();
    const std::string challenge = ChallengeOf(signOn);
    const std::string expected =
        userLine && !challenge.empty() ? UserProofHex(name, UserPassword(*userLine), challenge) : std::string();
    if (expected.empty() || proof.size() != expected.size() ||
        net::OpenSsl()->CRYPTO_memcmp(proof.data(), expected.data(), expected.size()) != 0) {
        ProofFailed(caller, countedName, admission);
        {
            // the client's slot loses the user it had: someone else typed there
            std::lock_guard lock(VisuClientLock);
            for (TVisuClientSlot& s : VisuClientSlots)
                if (Holds(s, caller, signOn.Address, signOn.Port)) FreeSlot(s);
        }
        static TCallerLines wrongProofs("Wrong user proofs");
        wrongProofs.Write(3, "Wrong user proof for " + CallerText(name) + " from ",
                          caller); // only checked proofs
        return kFailed;
    }
    ProofPassed(caller, name, admission);
    std::vector<std::string> lateUsers; // read before VisuClientLock, a leaf lock
    for (const std::string& line : users) {
        std::string user = StrField(UserText(line), 1, ';');
        if (user != name && SignedOnLately(user)) lateUsers.push_back(std::move(user));
    }
    const std::string rights = StrField(user, 3, ';');
    std::shared_ptr<const std::vector<bool>> objects = VisibleObjects(rights);
    bool everyInput = false;
    {
        std::shared_lock tables(EngineLock);
        everyInput = InputInEveryView(rights);
    }
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& s = VisuClientSlots[slot];
        const bool own = Holds(s, caller, signOn.Address, signOn.Port);
        bool otherFree = false;
        for (int i = 0; i < VisuClientSlotCount; ++i)
            otherFree = otherFree || (i != slot && FreeAt(VisuClientSlots[i]));
        // The slot it was told went to another proved client meanwhile: the
        // password was right, the client signs on again.
        if (!own && !FreeAt(s) && !(Dormant(s) && !otherFree)) return kNotChecked;
        // a new device of hers leaves a slot for each other user who signed on lately and holds none
        if (!(own && s.User == name)) {
            const TUserShare share = UserShare(name, lateUsers, slot, TRightsClock::now());
            if (!share.SlotLeft())
                return share.AtMost() ? kUserSlotsFull : readsKept ? kSlotsKept : kNotChecked;
        }
        for (int i = 0; i < VisuClientSlotCount; ++i) // one slot per client
            if (i != slot && Holds(VisuClientSlots[i], caller, signOn.Address, signOn.Port))
                FreeSlot(VisuClientSlots[i]);
        if (!s.Active) ++VisuClientCount;
        s.Active = true;
        s.Address = signOn.Address;
        s.Port = signOn.Port;
        s.Source = caller;
        s.LastFailure.reset();
        s.Kind = signOn.Kind;
        s.NeedsUser = true;
        s.UserChecked = true;
        s.User = name;
        s.Rights = rights;
        s.EveryInput = everyInput;
        s.PushObjects = std::move(objects);
        s.PushPath = signOn.PushPath;
    }
    SignedOnWithSlot(name); // only now: a right proof that got no slot reserves nothing
    WakeMainLoop();         // its pushes now run every pass
    // A client that keeps a device token gets one when it proved without a valid one.
    if (takesToken && admission.Charge != TProofAdmission::TCharge::Device) {
        const std::string token = NewDeviceToken();
        if (!token.empty()) {
            KeepDeviceMark(name, DeviceMark(token, name, UserPassword(*userLine)));
            return "@DTK:" + token + "#" + rights;
        }
    }
    return rights;
}

std::optional<std::string> CheckedRightsAt(const std::string& address) {
    const auto now = TRightsClock::now();
    std::vector<TRightsHeld> held;
    {
        TReadingHold lock(VisuClientLock);
        held = RightsAt(address, now);
    }
    std::optional<std::string> rights;
    for (const TRightsHeld& h : held) {
        if (h.Rights.find_first_not_of("& ") == std::string::npos) return std::string(); // every view
        rights = rights ? *rights + "&" + h.Rights : h.Rights;
    }
    return rights;
}

TClientTrust ClientTrustAt(const std::string& address) {
    const bool withUsers = ProjectHasUsers();
    const auto now = TRightsClock::now();
    TReadingHold lock(VisuClientLock); // the doors decide here: a count would void each other's decisions
    if (!withUsers) {
        for (const TVisuClientSlot& s : VisuClientSlots)
            if (s.Port != 0 && s.Source == address) return TClientTrust::SignedOnWithoutUsers;
        return TClientTrust::None;
    }
    // What the user proved, read at the proof: a stopped engine has no views
    // to read it from again.
    TClientTrust trust = TClientTrust::None;
    for (const TRightsHeld& h : RightsAt(address, now)) {
        if (h.EveryInput) return TClientTrust::UserChecked;
        trust = TClientTrust::UserLimited;
    }
    return trust;
}

bool SignedOnClientAt(const std::string& address) {
    return ClientTrustAt(address) != TClientTrust::None;
}
