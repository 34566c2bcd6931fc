#pragma once
// What the ladder of callers (CallerAccess.h) asks about an address: local
// programs (127.0.0.1 and the machine's own addresses), loopback, the
// networks DRAVIX_TRUSTED_NETS names ("192.168.1.0/24,10.0.0.5") and what
// the client slots at the address give it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 127.0.0.0/8 in dotted form.
bool IsLoopbackAddress(std::string_view address);

// A local program: 127.0.0.1 or one of the addresses of the machine's own
// interfaces (read again at most once a second when an address is not among
// them). Other loopback addresses (127.0.0.2 ...) are not local.
bool IsLocalAddress(const std::string& address);
// Replaces the machine's own addresses (tests); an empty list reads them again.
void SetOwnAddressesForTest(const std::vector<std::string>& addresses);

// What a client slot at an address gives its peer.
enum class TClientTrust {
    None,                 // no active slot there (or its user did not pass the check)
    SignedOnWithoutUsers, // signed on, in a project without users
    UserChecked,          // its user passed the check 1003 and may give input in every view
    UserLimited,          // its user passed the check, with rights to some views only
};
// Tells what the signed-on clients give a peer address; null until the
// client sign-on installs it.
using TSignedOnCheck = TClientTrust (*)(const std::string& address);
void SetSignedOnCheck(TSignedOnCheck check);
// The installed check's answer (None while none is installed).
TClientTrust SignedOnTrustAt(const std::string& address);

// The networks whose signed-on clients are trusted in a project without
// users: ','-separated IPv4 addresses or address/prefix pairs. Entries that
// do not read are skipped; false when one did not. Read from
// DRAVIX_TRUSTED_NETS when the engine's services are installed.
bool SetTrustedNetworks(std::string_view list);

// The address lies in one of the networks DRAVIX_TRUSTED_NETS names.
bool InTrustedNetwork(const std::string& address);

// A local program or an address on a trusted network: what the ladder gives
// every value, and what the app's and the clients' sign-ons take unproved in a
// project with users.
bool IsLocalOrTrusted(const std::string& address);

// Counts the changes of what the rules above read besides the tables and the
// client slots (the trusted networks, the own addresses, the signed-on check,
// the callback peers' resolved addresses), so a door can tell that a decision
// it keeps may no longer hold. Each change calls NoteCallerRulesChanged.
void NoteCallerRulesChanged();
std::uint64_t CallerRulesChanges();
