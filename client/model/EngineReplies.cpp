/*
 * Cuts the engine's reply texts into sign-on data, rights and views, and builds the German
 * messages about refused or delayed sign-ons. A sign-on reply yields users with a rights text, and
 * ParseViewList hands such a text to ViewAllowed, so both sides must keep to its "&view:0" form.
 * The functions keep nothing between calls and report unusable input through defaults, empty texts
 * or flags.
 */
#include "client/model/EngineReplies.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <algorithm>

namespace lumara {

SignOnReply ParseSignOnReply(const QString& reply) {
    SignOnReply r;
    if (reply.trimmed() == QStringLiteral("-1")) {
        r.noFreeSlot = true;
        return r;
    }
    if (reply.size() > 1) {
        r.slotText = GetSepField(1, reply);
        r.PgmName = GetSepField(3, reply);
        r.PgmDate = GetSepField(4, reply);
        // the fourth field ends where the user part starts
        if (const int at = static_cast<int>(r.PgmDate.indexOf(u'@')); at >= 0) r.PgmDate.truncate(at);
        // The number falls back to -1 for a text that is no integer, while slotText keeps what was
        // sent.
        r.slot = ToIntDef(r.slotText, -1);
    }
    const QString userPart = GetKeyFieldSep(QStringLiteral("USR:"), reply, u'@');
    if (userPart.size() > 1) {
        const int count = ToIntDef(GetCharField(1, userPart, u'#'), 0);
        // Field 1 is the count, so entries start at field 2. The loop ends at the count or at the
        // first entry of one character or less, so a count that is too high adds no blank users.
        for (int i = 2; static_cast<int>(r.users.size()) < count; ++i) {
            QString entry = GetCharField(i, userPart, u'#');
            if (entry.size() <= 1) break;
            if (entry.startsWith(QStringLiteral("User="))) entry = entry.mid(5);
            TUsers user;
            user.Name = GetCharField(1, entry, u';');
            // The leading '&' lets ViewAllowed find the first view like the later ones:
            // "Hall:1&Attic:0" becomes "&Hall:1&Attic:0". A user without rights thus holds "&",
            // which is why ParseViewList tests for more than one character.
            user.Views = u'&' + GetCharField(3, entry, u';');
            r.users.push_back(user);
        }
    }
    const int challenge = static_cast<int>(reply.indexOf(QStringLiteral("@CHL:")));
    // The challenge runs to the end of the reply, so it has to be the last part.
    if (challenge >= 0) r.challenge = reply.mid(challenge + 5).trimmed();
    return r;
}

QString TooManyClientsText() {
    return QStringLiteral(
        "Es sind zuviele Visualisierungs-Geräte aktiv, eine neue Visualisierung kann nicht geöffnet werden.");
}

QString NotCheckedText() {
    return QStringLiteral("Die Zentrale hat die Anmeldung nicht geprüft, bitte erneut versuchen.");
}

int NotCheckedWaitSeconds(const QString& reply) {
    if (!reply.startsWith(QStringLiteral("*R:"))) return 0;
    // "*R:12" gives 12; a negative or unreadable number gives 0, like a reply without seconds.
    return std::max(0, ToIntDef(reply.mid(3).trimmed(), 0));
}

QString SignOnWaitText(int seconds) {
    return QStringLiteral("Anmeldung in %1 s wieder möglich.").arg(seconds);
}

QString UserSlotsFullText(const QString& user) {
    return QStringLiteral("Der Benutzer %1 ist schon an so vielen Visualisierungs-Geräten angemeldet, wie die "
                          "Zentrale einem Benutzer erlaubt; eine weitere Visualisierung kann nicht geöffnet werden.")
        .arg(user);
}

UserCheckReply ParseUserCheckReply(const QString& reply) {
    static const QString kToken = QStringLiteral("@DTK:");
    constexpr qsizetype kDigits = 32;
    UserCheckReply r{reply, QString()};
    // The length test must come before at(), which needs the index to exist. With a prefix of 5
    // and 32 digits the '#' stands at index 37 and the rights begin at 38. A reply that misses
    // this form, capital hex digits included, is returned whole as rights with an empty token.
    if (!reply.startsWith(kToken) || reply.size() < kToken.size() + kDigits + 1 ||
        reply.at(kToken.size() + kDigits) != u'#')
        return r;
    const QString token = reply.mid(kToken.size(), kDigits);
    for (const QChar c : token)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return r;
    return {reply.mid(kToken.size() + kDigits + 1), token};
}

QString UserCheckFields(const QString& deviceToken) {
    return QStringLiteral(";W;KT;") + deviceToken;
}

QString SlotsKeptText() {
    return QStringLiteral("Alle freien Plätze der Zentrale sind für Benutzer freigehalten, die sich in den letzten "
                          "14 Tagen angemeldet haben; eine Anmeldung ist erst wieder möglich, wenn sich ein anderes "
                          "Visualisierungs-Gerät abmeldet.");
}

QString OwnAddressRefusedText(const QString& own, const QString& seen) {
    const QString head = QStringLiteral("Die Zentrale lehnt die Anmeldung ab: ");
    const QString tail =
        QStringLiteral(" oder das Netz dieses Rechners bei der Zentrale in DRAVIX_TRUSTED_NETS "
                       "eintragen.");
    const QString named = own.isEmpty() ? seen : own; // an empty setting: the library names the address
    // Only a known address that differs from the setting can be offered as the correction. With an
    // empty setting, named equals seen and the general advice below is given. The two-argument
    // arg() fills both places of %2.
    if (!seen.isEmpty() && seen != named)
        return head +
               QStringLiteral(
                   "Die eigene Adresse %1 der Verbindungseinstellungen ist nicht die Adresse, unter "
                   "der die Zentrale diesen Rechner sieht (%2). Bitte die eigene Adresse auf %2 setzen")
                   .arg(named, seen) +
               tail;
    const QString where = named.isEmpty() ? QStringLiteral("der Adresse, mit der er sich anmeldet")
                                          : QStringLiteral("der eigenen Adresse %1").arg(named);
    return head +
           QStringLiteral(
               "Sie sieht diesen Rechner nicht unter %1, sondern unter einer anderen (ein Router oder "
               "ein Container dazwischen setzt die Adresse um). Bitte die Adresse, unter der die "
               "Zentrale diesen Rechner sieht, als eigene Adresse eintragen")
               .arg(where) +
           tail;
}

bool ViewAllowed(const QString& rights, const QString& viewName, bool& inputOK) {
    // Enclosing the name in '&' and ':' keeps "Hall" from matching "&Hall2:1".
    const QString key = u'&' + viewName + u':';
    const int at = static_cast<int>(rights.indexOf(key));
    if (at < 0) return false;
    const int next = at + static_cast<int>(key.size());
    // Only a '0' right after the colon blocks input; another character or the end of the text
    // permits it. When the view is not listed, inputOK is left as it was.
    inputOK = !(next < rights.size() && rights.at(next) == u'0');
    return true;
}

ViewListResult ParseViewList(const QString& reply, const TUsers* user, bool usersExist, bool showAllObjects) {
    ViewListResult result;
    if (reply.startsWith(u'(')) {
        const int close = static_cast<int>(reply.indexOf(u')'));
        // The count must be an integer but is not compared with the records found. Returning here
        // leaves ok false and the list empty.
        if (close <= 0 || !ParseIntText(reply.mid(1, close - 1))) return result;
    } else {
        result.missingCount = true;
    }
    const bool checkRights = usersExist && user && user->Views.size() > 1;
    int from = 0;
    while (true) {
        const int open = static_cast<int>(reply.indexOf(u'[', from));
        if (open < 0) break;
        const int close = static_cast<int>(reply.indexOf(u']', open));
        if (close < 0) break;
        // Moving past the closing bracket carries the search forward; a record without one ends
        // the reading and keeps the views before it.
        from = close + 1;
        const QString record = reply.mid(open + 1, close - open - 1);
        TViewInfo view;
        view.Name = GetCharField(1, record, u';');
        view.InputOK = true;
        // Views the user has no entry for are dropped; for the others ViewAllowed replaces the
        // InputOK set above.
        if (checkRights && !ViewAllowed(user->Views, view.Name, view.InputOK)) continue;
        // The fallback numbers here and for the colour equal the defaults of TViewInfo and must be
        // changed together with them.
        view.Top = ToIntDef(GetCharField(2, record, u';'), 30);
        view.Left = ToIntDef(GetCharField(3, record, u';'), 30);
        view.Width = ToIntDef(GetCharField(4, record, u';'), 610);
        view.Height = ToIntDef(GetCharField(5, record, u';'), 450);
        const QString picture = GetCharField(6, record, u';');
        if (!picture.isEmpty()) {
            view.BitmapNam = picture;
            // A bare file name sets StdDir to 1, a name with a path sets it to 0.
            view.StdDir = picture.contains(u'/') || picture.contains(u'\\') ? 0 : 1;
        }
        const QString colour = GetCharField(7, record, u';');
        if (!colour.isEmpty()) view.BKColor = ToIntDef(colour, 0xFFFFFF);
        result.views.push_back(view);
    }
    // This is the exact opposite of checkRights. A user with rights whose views were all dropped
    // therefore gets an empty list, not the all-objects view.
    const bool noRights = !usersExist || !user || user->Views.size() < 2;
    if (noRights && (showAllObjects || result.views.empty())) {
        TViewInfo all;
        all.Name = QString::fromLatin1(TViewInfo::kAllObjectsName);
        all.Mode = 8;
        all.InputOK = false;
        result.views.push_back(all);
    }
    result.ok = true;
    return result;
}

QString ViewListText(const TViewInfo& view) {
    // Mode decides, not the name, so the internal "*ALL1" is not shown for that entry.
    return view.Mode == 8 ? QStringLiteral("Alle Objekte") : view.Name;
}

QString SafeFileName(const QString& name) {
    // An unsuitable name is refused as a whole, not trimmed; ".." counts anywhere, so "a..b" gives
    // an empty text too.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return {};
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127) return {};
    return name;
}

} // namespace lumara
