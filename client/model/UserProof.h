// The proof of a user check (engine command 1003): the user's password never leaves
// the client; only an HMAC-SHA256 over the engine's one-time challenge does, keyed
// with a PBKDF2-HMAC-SHA256 key of the password, so a captured challenge and proof
// cost a full derivation for every password guessed offline.
#pragma once

#include <QByteArray>
#include <QString>

namespace lumara {

// The most derivation rounds a challenge may ask for: ten times the engine's
// 100,000, about a second of one core. A challenge asking more (an engine that
// would keep the client busy) gets no proof.
inline constexpr int kMaxProofRounds = 1'000'000;

// The challenge text as the engine sends it after "@CHL:" is 64 hex digits followed
// by the derivation's parameters, "$pbkdf2-sha256$<rounds>$<salt hex>"; the salt of
// the derivation is the salt bytes followed by the user's name, and the HMAC covers
// the whole text. Texts go in as Windows-1252.

// A user's derived key: it proves the user for every challenge with the same
// derivation parameters (one engine run), so the client can sign on again without
// asking for the password, which it never keeps. Held in memory only and wiped when
// dropped; copies are not made.
// The engine's answer to a user check (name and password), as the sign-on dialog
// shows it.
struct UserCheck {
    enum class Outcome { Passed, Wrong, NotChecked };
    Outcome outcome = Outcome::Wrong;
    QString text; // Passed: the user's view rights; NotChecked: why, said to the user
};

class TProofKey {
public:
    TProofKey() = default;
    ~TProofKey() { clear(); }
    TProofKey(const TProofKey&) = delete;
    TProofKey& operator=(const TProofKey&) = delete;
    TProofKey(TProofKey&& other) noexcept;
    TProofKey& operator=(TProofKey&& other) noexcept;

    // The key of the parameters the challenge carries; empty when it carries none or
    // bad ones (a proof keyed with the password itself would be quick to test
    // offline). It takes as long as the derivation: call it on a worker.
    static TProofKey derive(const QString& name, const QString& password, const QString& challenge);

    bool empty() const { return key_.isEmpty(); }
    const QString& name() const { return name_; }
    // True when the challenge asks for the derivation this key was made with.
    bool fits(const QString& challenge) const;
    // The proof for the challenge in hex; empty when the key does not fit it.
    QString proof(const QString& challenge) const;
    // The request text "slot;name;proof"; empty when the key does not fit.
    QString checkRequest(int slot, const QString& challenge) const;
    void clear();

private:
    QString name_;
    QString parameters_; // "$pbkdf2-sha256$<rounds>$<salt hex>"
    QByteArray key_;
};

// The proof for the challenge with a key derived from the password; empty when the
// challenge gets none.
QString UserProof(const QString& name, const QString& password, const QString& challenge);

} // namespace lumara
