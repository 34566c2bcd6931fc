#include "engine/rpc/served/AppRequests.h"

#include "common/LineScramble.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/Tables.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/net/OpenSsl.h"
#include "engine/rpc/served/AppConnections.h"
#include "engine/rpc/served/AppData.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/ProofThrottle.h"
#include "engine/rpc/served/VariablesByText.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

using XmlRpc::XmlRpcValue;

namespace {

constexpr const char* kUncheckedSignOn =
    "App sign-on accepted unchecked: the project sets no app sign-on text";

std::atomic<bool> uncheckedSignOnLogged{false};

// Equal texts, compared through their SHA-256 digests in constant time, so
// the time taken tells nothing about the secret.
bool SameSecret(const std::string& given, const std::string& expected) {
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto) return false;
    unsigned char a[EVP_MAX_MD_SIZE], b[EVP_MAX_MD_SIZE];
    unsigned int lengthA = 0, lengthB = 0;
    if (crypto->EVP_Digest(given.data(), given.size(), a, &lengthA, crypto->EVP_sha256(), nullptr) != 1 ||
        crypto->EVP_Digest(expected.data(), expected.size(), b, &lengthB, crypto->EVP_sha256(), nullptr) !=
            1 ||
        lengthA != lengthB)
        return false;
    return crypto->CRYPTO_memcmp(a, b, lengthA) == 0;
}

// The sign-on text's check. With APPUP1= set (more than one character) the
// text must match it, from any address; it is a proof for the throttle. With
// none, every app gets on in a project without users (logged once after
// every engine initialisation), and in a project with users only a local or
// trusted caller.
bool SignOnTextAccepted(const std::string& data, const std::string& caller) {
    std::string expected;
    bool withUsers = false;
    {
        std::shared_lock tables(EngineLock);
        expected = AppSignOn;
        withUsers = !ProjectUserLines().empty();
    }
    if (expected.size() <= 1) {
        if (withUsers && !IsLocalOrTrusted(caller)) {
            LogRefusedCaller("appreq 1", caller);
            return false;
        }
        if (!uncheckedSignOnLogged.exchange(true)) WriteSysLog(1, kUncheckedSignOn, {}, true);
        return true;
    }
    const TProofAdmission admission = AdmitProof(caller, ProofTargetApps);
    if (!admission) return false; // not even checked
    std::string given = DescrambleText(data);
    const bool same = SameSecret(given, expected);
    net::Cleanse(given.data(), given.size());
    net::Cleanse(expected.data(), expected.size());
    if (same)
        ProofPassed(caller, ProofTargetApps, admission);
    else
        ProofFailed(caller, ProofTargetApps, admission);
    return same;
}

std::string SignOn(const std::string& data, const std::string& caller) {
    if (!SignOnTextAccepted(data, caller)) return "-1";
    return std::to_string(SignOnApp(caller));
}

// The connection of id from the caller. An id that no connection of the
// caller holds counts as a wrong proof, unless the caller held it until it
// lapsed; while the caller's address is slowed no id is looked up.
bool KnownId(int id, bool refresh, const std::string& caller) {
    if (!ProofAllowed(caller)) return false;
    if (TouchApp(id, refresh, caller)) return true;
    if (!LapsedApp(id, caller)) ProofFailed(caller);
    return false;
}

std::string DataList(int filter) {
    std::shared_lock tables(EngineLock);
    return buildAppDataList(filter);
}

// The snapshot and the clearing of the changes under ValueLock: a change
// either shows in the snapshot or arrives with the next poll.
std::string Snapshot(int id) {
    std::shared_lock tables(EngineLock);
    std::lock_guard values(ValueLock);
    std::string snapshot = buildAppValueSnapshot();
    ClearAppChanges(id);
    return snapshot;
}

} // namespace

void ResetAppSignOnNote() {
    uncheckedSignOnLogged.store(false);
}

std::string AnswerAppRequest(int id, int code, const std::string& data, const std::string& caller) {
    if (code == AppRequest::SignOn) return SignOn(data, caller);
    if (code < AppRequest::SignOff) return "0";
    if (!KnownId(id, code > 3, caller)) return "*ERROR ID";
    switch (code) {
    case AppRequest::SignOff:
        SignOffApp(id);
        return "0";
    case AppRequest::Version: {
        std::shared_lock tables(EngineLock);
        return ProjectVersion + VersionLine;
    }
    case AppRequest::DataList1:
        return DataList(1);
    case AppRequest::DataList3:
        return DataList(3);
    case AppRequest::DataList7:
        return DataList(7);
    case AppRequest::Groups: {
        std::shared_lock tables(EngineLock);
        return GroupsText;
    }
    case AppRequest::Snapshot:
        return Snapshot(id);
    case AppRequest::Changes:
        return TakeAppChanges(id).value_or("*ERROR ID");
    case AppRequest::SetVariables:
        return setVariablesByText(data) < 1 ? "*ERROR 1" : "1";
    case AppRequest::StartProgram:
        return startProgramByName(data) < 1 ? "*ERROR 2" : "1";
    default:
        return "0";
    }
}

void xmlAppReq::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int id = parameters[0].asInt();
    const int code = parameters[1].asInt();
    const std::string data = parameters[2].asString();
    result[0] = AnswerAppRequest(id, code, data, server() ? server()->currentPeerAddress() : std::string());
}
