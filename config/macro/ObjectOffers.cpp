/*
 * Works out from an object's codes what can be done with it or compared, and converts the choices
 * to statement text and back. For statements, actionOffer comes first; its result steers both
 * objStatementText and parseObjStatement, so these need the offer made for the same object. For
 * conditions, rowKind sorts an entry, conditionValues lists what it can be compared with, and
 * loadCondition fills both rows from a stored line. The model is only read.
 */
#include "config/macro/ObjectOffers.h"

#include "common/DeviceCodes.h"
#include "common/qt/MacroTables.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectOperations.h"

#include <algorithm>
#include <cmath>

namespace quintor {

using namespace Qt::StringLiterals;

namespace offers {

namespace {
// Separates the lines of a memo inside one quoted statement text, which therefore stays a single
// macro line.
const QChar kBell = QChar(7);
// Longer number lists are offered as a typed value instead.
constexpr int kMaxListedNumbers = 1000;

void sortEntries(QStringList& list) {
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// The quotes tell a state name from an object name where both stand in one list, as in
// conditionValues.
QStringList quoted(const QStringList& names) {
    QStringList out;
    for (const QString& n : names)
        out.append(u'"' + n + u'"');
    return out;
}

// ObjArt 'S' outranks ValCode: such an object is offered a memo and fails the tests for codes
// below 10.
int valueCode(const TPSObj& obj) {
    return obj.ObjArt == u'S' ? 9000 : obj.ValCode;
}

bool isInteger(const QString& text) {
    return ParseIntegerText(text).has_value();
}

// Counts from 0 up to and including the rounded maximum: 2.6 gives "0" to "3". A maximum that
// rounds below 0 gives an empty list.
QStringList numbers(double maxVal) {
    QStringList out;
    const long top = std::lround(maxVal);
    for (long i = 0; i <= top; ++i)
        out.append(QString::number(i));
    return out;
}
} // namespace

// Asks for the keys "1Z:", "2Z:" and so on; the first one without a text ends the list, so the
// numbering must have no gap.
QStringList stateNames(const TPSObj& obj) {
    QStringList out;
    for (int k = 1;; ++k) {
        const QString s = GetKeyField(QString::number(k) + u"Z:"_s, obj.TypInfo);
        if (s.isEmpty()) break;
        out.append(s);
    }
    return out;
}

QStringList editorObjects(const ProjectModel& m) {
    QStringList out;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* o = m.ObjList.object(i);
        // Only bit 2 of InternObj excludes an object here, whereas macroChoices requires the whole
        // value to be 0.
        if (!o || !o->Used || o->ObjArt == u'M' || o->ObjArt == u'B' || o->HdwTyp == 2 || (o->InternObj & 2))
            continue;
        out.append(o->ObjNam);
    }
    sortEntries(out);
    return out;
}

QStringList macroChoices(const ProjectModel& m, statements::MacroChoice mode, const QString& exclude) {
    using statements::MacroChoice;
    QStringList out;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* o = m.ObjList.object(i);
        if (!o || !o->Used || o->InternObj != 0 || o->ObjNam.compare(exclude, Qt::CaseInsensitive) == 0)
            continue;
        // Of the HdwTyp values 0, 1 and 2, SwitchTime takes 1 and 2, NoSend takes only 1, and any
        // other mode takes 0 and 2.
        const bool fits = mode == MacroChoice::SwitchTime ? o->HdwTyp > 0
                          : mode == MacroChoice::NoSend   ? o->HdwTyp == 1
                                                          : o->HdwTyp != 1;
        if (fits) out.append(o->ObjNam);
    }
    sortEntries(out);
    return out;
}

// The first matching branch decides, so the order counts: switch types must come before the
// general state list, and the plain number case last. If no branch matches, the offer keeps its
// initial values.
ActionOffer actionOffer(const ProjectModel&, const TPSObj& obj) {
    ActionOffer a;
    const int vc = valueCode(obj);
    // varIdx is the index of the first action that needs a value. With three actions and a varIdx
    // of 3, none does.
    auto actions = [&](QStringList list, int varIdx) {
        a.kind = OfferKind::Actions;
        a.actions = std::move(list);
        a.varIdx = varIdx;
    };
    auto numberList = [&](QStringList values) {
        // Leaves values empty, so an object with too many numbers looks like one without a list.
        if (values.size() > kMaxListedNumbers) {
            a.kind = OfferKind::FreeValue;
            return;
        }
        a.kind = OfferKind::NumberList;
        a.values = std::move(values);
    };
    const bool switchType =
        obj.ObjTyp == u"Licht"_s || obj.ObjTyp == u"Schalter"_s || obj.ObjTyp == u"EAGeraet"_s;
    if ((vc == 0 || vc == 2) && switchType) {
        actions({u" einschalten"_s, u" ausschalten"_s, u" umschalten"_s, u" gleich wie "_s}, 3);
    } else if (vc == 0 || vc == 2 || vc == 3) {
        a.kind = OfferKind::StateList;
        a.values = quoted(stateNames(obj));
        a.varIdx = 1;
    } else if (vc == 5 && obj.DevCode == DevCode::DoorLock) {
        actions({u" entriegeln"_s, u" verriegeln"_s, u" Türöffnen"_s}, 3);
    } else if (vc == 6) {
        QStringList list{u" schliessen"_s, u" öffnen"_s};
        // For this device the list is close, open, " fahren auf", " gleich wie "; the last two
        // have index 2 and 3 and need a value. Without the insertion " gleich wie " itself moves
        // to index 2, so varIdx fits both lists.
        if (obj.DevCode == DevCode::Blind) list.append(u" fahren auf"_s);
        list.append(u" gleich wie "_s);
        actions(list, 2);
    } else if (vc == 9) {
        actions({u" einschalten"_s, u" ausschalten"_s}, 2);
    } else if (vc == 32 && DevCode::isTwoPartBlind(obj.DevCode)) {
        // Tested before numbers() runs, so that a huge maximum does not first build a huge list. A
        // maximum of 1000 passes here, but gives 1001 entries counting 0, and numberList then
        // turns it into a typed value.
        if (std::lround(obj.maxVal) > kMaxListedNumbers)
            a.kind = OfferKind::FreeValue;
        else
            numberList(numbers(obj.maxVal));
    } else if (vc == 40 || (vc >= 40000 && vc <= 41000)) {
        if (std::lround(obj.maxVal) > kMaxListedNumbers)
            a.kind = OfferKind::FreeValue;
        else
            numberList(numbers(obj.maxVal));
    } else if (vc == 711) {
        numberList({u"Meldung 1"_s, u"Meldung 2"_s, u"Meldung 3"_s});
        // The statement holds the position counted from 1, not the text: "Meldung 2" is written as
        // 2.
        a.byPosition = true;
    } else if (vc == 1090 || vc == 9000) {
        a.kind = OfferKind::Memo;
    } else if (vc >= 10000 && vc <= 10020) {
        QStringList temps;
        // Counts in tenths, so the steps stay exact and the comma can be set by hand: 60 gives
        // "6,0", 65 gives "6,5", and the last of the 49 entries is "30,0".
        for (int t = 60; t <= 300; t += 5)
            temps.append(QString::number(t / 10) + u',' + QString::number(t % 10));
        numberList(temps);
    } else if (obj.ObjArt == u'N') {
        // A number without a list of values: typed freely.
        a.kind = OfferKind::FreeValue;
    }
    return a;
}

// The action is compared with its leading blank, just as actionOffer lists it.
bool actionTakesDuration(const TPSObj& obj, const QString& action) {
    return valueCode(obj) < 10 && obj.ObjArt == u'U' && action == u" einschalten"_s;
}

QStringList actionValues(const ProjectModel& m, const TPSObj& obj, const QString& action) {
    QStringList out;
    if (valueCode(obj) >= 10 || obj.ObjArt != u'U') return out;
    if (action == u" gleich wie "_s) {
        for (int i = 0; i < m.ObjList.count(); ++i) {
            // The object itself is left out by address, so obj has to be the model's own object
            // and not a copy.
            const TPSObj* o = m.ObjList.object(i);
            if (o && o != &obj && o->Used && o->ValCode < 10 && o->ObjArt == u'U' && !(o->InternObj & 2))
                out.append(o->ObjNam);
        }
        sortEntries(out);
    } else if (action == u" fahren auf"_s && obj.DevCode == DevCode::Blind) {
        out = quoted(stateNames(obj));
    }
    return out;
}

// An empty result has two meanings: with *incomplete set, a needed value is missing; without it,
// there is no name or no action and so nothing to write. The pointer may be null.
QString objStatementText(const TPSObj& obj, const ActionOffer& offer, const ObjStatement& st,
                         bool* incomplete) {
    if (incomplete) *incomplete = false;
    const QString name = MakeObjName(st.name.trimmed());
    if (name.isEmpty()) return {};
    const QString value = st.value.trimmed();
    switch (offer.kind) {
    case OfferKind::NumberList:
    case OfferKind::FreeValue: {
        QString v = value;
        if (offer.byPosition) {
            // "Meldung 2" is found at 1 and gives "2"; a text outside the list gives an empty
            // value and is reported as incomplete below.
            const int at = offer.values.indexOf(value);
            v = at >= 0 ? QString::number(at + 1) : QString();
        } else if (!isInteger(v)) {
            v = MakeObjName(v);
        }
        if (v.isEmpty()) {
            if (incomplete) *incomplete = true;
            return {};
        }
        return name + u" setzen auf "_s + v;
    }
    case OfferKind::StateList:
        if (value.isEmpty()) {
            if (incomplete) *incomplete = true;
            return {};
        }
        return name + u" setzen auf "_s + value;
    case OfferKind::Memo: {
        QStringList lines;
        for (const QString& l : st.memo)
            lines.append(statements::quotable(l));
        // A memo without lines still gives a statement, with an empty pair of quotes.
        return name + u" setzen auf \""_s + lines.join(kBell) + u'"';
    }
    case OfferKind::Actions: {
        if (st.action.isEmpty()) return {};
        const int index = offer.actions.indexOf(st.action);
        QString text = name + st.action;
        // A duration is optional, so leaving it out does not make the statement incomplete, unlike
        // a missing value in the next branch.
        if (actionTakesDuration(obj, st.action)) {
            const QString d = statements::durationText(st.duration);
            // An action the offer does not list has index -1 and is written without a value.
            if (!d.isEmpty()) text += u" für "_s + d;
        } else if (index >= offer.varIdx) {
            if (value.isEmpty()) {
                if (incomplete) *incomplete = true;
                return {};
            }
            text += u' ' + MakeObjName(value);
        }
        return text;
    }
    case OfferKind::Nothing:
        break;
    }
    return {};
}

// Reverses objStatementText for the same offer. Where the expected words are not found, the fields
// stay empty and the name is returned as passed.
ObjStatement parseObjStatement(const TPSObj& obj, const ActionOffer& offer, const QString& name,
                               const QString& s) {
    ObjStatement st;
    st.name = name;
    const QString setTo = u" setzen auf"_s;
    switch (offer.kind) {
    case OfferKind::NumberList:
    case OfferKind::FreeValue: {
        const int at = s.indexOf(setTo);
        if (at < 0) return st;
        // A name with a '.' keeps the form the caller passed; any other is taken from the text in
        // front of " setzen auf".
        if (!name.contains(u'.')) st.name = s.left(at).trimmed();
        QString v = s.mid(at + setTo.size() + 1);
        // For this HdwKind a speed can follow the value; it is cut off so that only the value is
        // left.
        if (obj.HdwKind == 1200) {
            const int speed = v.indexOf(u"Geschwindigkeit"_s);
            if (speed >= 0) v = v.left(speed);
        }
        v = v.trimmed();
        if (offer.byPosition) {
            // Turns the position back into its text: 2 gives "Meldung 2". Text that is no number
            // counts as 0 and, like a position beyond the list, gives an empty value.
            const int pos = ParseIntText(v).value_or(0);
            v = pos >= 1 && pos <= offer.values.size() ? offer.values[pos - 1] : QString();
        }
        st.value = v;
        return st;
    }
    case OfferKind::StateList: {
        const int quote = s.indexOf(u'"');
        // Starts at the quote and not behind it, because the offered states carry their quotes
        // too.
        if (quote >= 0) st.value = s.mid(quote, 255).trimmed();
        return st;
    }
    case OfferKind::Memo: {
        const int at = s.indexOf(setTo);
        if (at < 0) return st;
        st.action = setTo;
        QString text = s.mid(at + setTo.size());
        const int quote = text.indexOf(u'"');
        text = quote >= 0 ? text.mid(quote + 1) : QString();
        QStringList pieces = text.split(kBell);
        if (!pieces.isEmpty()) {
            // The closing quote hangs on the last piece and is removed there. For an empty pair of
            // quotes nothing remains, and the piece is dropped so that the memo has no lines.
            pieces.last().chop(1);
            if (pieces.last().isEmpty()) pieces.removeLast();
        }
        st.memo = pieces;
        return st;
    }
    default:
        break;
    }
    const QString t = s.trimmed();
    for (const QString& verb : {u" gleich wie "_s, u" ist gleich "_s, u" setzen auf"_s, u" fahren auf"_s}) {
        // Searched from position 1, so at least one character is left for the name. The order of
        // the verbs decides, not which one stands first in the text.
        const int at = t.indexOf(verb, 1);
        if (at < 0) continue;
        st.action = verb;
        st.value = t.mid(at + verb.size()).trimmed();
        return st;
    }
    // Takes the name as one word: "Lampe einschalten für 10" gives the action " einschalten", with
    // its blank put back to match the offer, and passes "10" to durationEntry.
    const QStringList parts = t.split(u' ');
    if (parts.size() >= 2) st.action = u' ' + parts[1];
    if (parts.size() >= 3) {
        const QString rest = parts.mid(2).join(u' ');
        st.duration = statements::durationEntry(rest.startsWith(u"für "_s) ? rest.mid(4) : rest);
    }
    return st;
}

// The empty first entry lets a row be cleared. The four fixed entries stay behind the sorted
// objects, and loadCondition uses the same list to decide which stored entries it accepts.
QStringList conditionEntries(const ProjectModel& m) {
    QStringList objects;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* o = m.ObjList.object(i);
        if (o && o->Used && o->ObjArt != u'B' && o->ObjTyp != u"Makro"_s && !(o->InternObj & 2))
            objects.append(o->ObjNam);
    }
    sortEntries(objects);
    return QStringList{QString()} + objects +
           QStringList{u"Uhrzeit"_s, u"Wochentag"_s, u"Schaltdauer"_s, u"Datum"_s};
}

// The fixed words are tested before the object lookup, so they win over an object of the same
// name.
conditions::RowKind rowKind(const ProjectModel& m, const QString& entry, bool secondRow) {
    using conditions::RowKind;
    if (entry.isEmpty()) return RowKind::None;
    if (entry == u"Uhrzeit"_s) return RowKind::Time;
    if (entry == u"Datum"_s) return RowKind::Date;
    if (entry == u"Wochentag"_s) return RowKind::Weekday;
    if (entry == u"Schaltdauer"_s) return RowKind::SwitchTimeOpen;
    if (entry.startsWith(u"Schaltdauer("_s)) return RowKind::Time;
    const TPSObj* o = m.ObjList.find(entry);
    if (!o) return RowKind::None;
    // Both limits must hold: with ValCode 2 a maxVal of 1 gives Switch, while 3 falls through to
    // the last line, where ObjArt decides.
    if (o->ValCode <= 4 && o->maxVal < 3) return RowKind::Switch;
    if (o->ValCode == 5 || o->ValCode == 6) {
        // The same device gives different kinds in the two rows, so secondRow must be passed alike
        // here and to conditionValues.
        if (!secondRow && (o->DevCode == DevCode::Blind || o->DevCode == DevCode::DoorLock))
            return RowKind::DriveCompare;
        return RowKind::DriveState;
    }
    return o->ObjArt == u'U' ? RowKind::StateObject : RowKind::Free;
}

QStringList conditionValues(const ProjectModel& m, const QString& entry, bool secondRow) {
    using conditions::RowKind;
    const RowKind kind = rowKind(m, entry, secondRow);
    if (kind == RowKind::Weekday) {
        QStringList days;
        for (const QString& d : DayNames())
            days.append(d);
        return days;
    }
    const TPSObj* o = m.ObjList.find(entry);
    if (!o) return {};
    QStringList out;
    if (o->ObjArt == u'U') out = quoted(stateNames(*o));
    // rowKind gives Free only when ObjArt is not 'U', so the list is still empty here and the
    // value has to be typed.
    if (kind == RowKind::Free) return out;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* other = m.ObjList.object(i);
        if (!other || other == o || !other->Used || other->ObjArt != o->ObjArt) continue;
        // The first row is stricter: another object must share the ObjTyp as well as the ObjArt.
        if (!secondRow && other->ObjTyp != o->ObjTyp) continue;
        out.append(other->ObjNam);
    }
    return out;
}

conditions::Condition loadCondition(const ProjectModel& m, const QString& line) {
    conditions::Condition c;
    const conditions::ParsedCondition p = conditions::parseCondition(line);
    const QStringList entries = conditionEntries(m);
    // A part whose entry is not in the list stays empty.
    auto load = [&](const conditions::RowParts& parts, bool second) {
        // An entry with a device in brackets is not in conditionEntries, which lists only the bare
        // word, so it is let through by its beginning.
        if (parts.entry.isEmpty() || (!parts.entry.startsWith(u"Schaltdauer("_s) &&
                                      !entries.contains(parts.entry, Qt::CaseInsensitive)))
            return conditions::Row{};
        return conditions::loadRow(parts, rowKind(m, parts.entry, second));
    };
    c.first = load(p.first, false);
    c.link = p.link;
    // Without a link the second row stays at its initial state, whatever the parser found.
    if (!p.link.isEmpty()) c.second = load(p.second, true);
    return c;
}

} // namespace offers

} // namespace quintor
