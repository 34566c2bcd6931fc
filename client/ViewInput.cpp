// The user's inputs in a view window: clicks on the controls, the controls' own
// change events, the value and state dialogs and the object links.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "client/dialogs/DialogMessages.h"
#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "controls/Beep.h"
#include "controls/ControlWidgets.h"
#include "controls/InputDialog.h"
#include "controls/ModalRun.h"

#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace lumara {

namespace {

constexpr int kNoInputBit = 0x100;

// States count from 0, their keys in TypInfo from 1: state 0 has the key "1Z:".
QString StateKey(int state) {
    return QString::number(state + 1) + QStringLiteral("Z:");
}

// The ';' put before both texts ties the match to the start of an entry: ";1Z:" is not found in
// ";11Z:", so state 10 does not pass for state 0.
bool HasState(const TPSObj& obj, int state) {
    return (u';' + obj.TypInfo).contains(u';' + StateKey(state));
}

// The value box's kind for a value type: 10 text, 20 whole number, 30 decimal
// number; 0 for none.
int BoxKind(TValueType type) {
    switch (type) {
    case TValueType::TypeString:
    // A user type holds a state number but is edited as text: BoxText shows the state's name, and
    // inputObjValue turns the typed name back into the number.
    case TValueType::TypeUser: return 10;
    case TValueType::TypeInt: return 20;
    case TValueType::TypeDouble: return 30;
    default: return 0;
    }
}

// The object's value as the value box shows it.
QString BoxText(const TPSObj& obj) {
    const TValData v = GetObjValue(obj);
    switch (v.OrgType) {
    case TValueType::TypeString: return v.Value.asString;
    case TValueType::TypeInt: return QString::number(v.Value.asInt);
    case TValueType::TypeUser: return ObjValueToText(obj);
    case TValueType::TypeDouble: {
        QString text = QString::number(v.Value.asDouble, 'f', obj.Format);
        // QString::number writes a '.' whatever the locale is, so the comma is put in afterwards.
        if (ProgFormatSettings().DecimalSeparator == u',') text.replace(u'.', u',');
        return text.trimmed();
    }
    default: return {};
    }
}

} // namespace

// Ties a control to its object by ObjIdx and not by reference: each callback looks the object up
// again when it runs, so one that outlives the object finds nothing and returns. A control that
// may not take input is wired too, with allowed false.
void TLumaraShowF::wireInput(QWidget* control, QChar letter, TPSObj& obj, const TVisuForm* layout) {
    const ControlWidgetRow* row = ControlWidgetsOf(letter);
    const ControlKindFacts* kind = ControlKindFactsOf(letter);
    if (!row || !kind) return;
    ControlInputFacts facts;
    facts.inputOK = InputOK; // a view without input rights takes no input at all
    facts.hasLayout = layout != nullptr;
    facts.layoutNoInput = layout && layout->NoInput;
    facts.objectNoInput = (obj.BitInfos & kNoInputBit) != 0;
    facts.devCode = obj.DevCode;
    control->installEventFilter(this);
    const int at = obj.ObjIdx;
    ControlWiring wiring;
    wiring.allowed = row->takesInput(facts);
    wiring.devCode = obj.DevCode;
    wiring.click = [this, at, control] { controlClicked(at, control); };
    wiring.report = [this, at](const ControlReport& r) { takeReport(at, r); };
    row->wire(control, wiring);
    if (wiring.allowed && kind->handCursor) control->setCursor(Qt::PointingHandCursor);
}

// Stores what a control reports about itself. The forms are tested in the order levels, parts,
// single value, and the first one present wins; whatever was stored then goes through valueStored.
void TLumaraShowF::takeReport(int objListPos, const ControlReport& r) {
    TPSObj* o = objectAt(objListPos);
    if (!o) return;
    if (r.levels) {
        const TVisuForm* l = layoutOf(*o);
        if (l && l->NoInput) return;
        TValData v = GetObjValue(*o);
        v.OrgType = TValueType::TypeInt;
        v.Value.asInt = r.levels->first;
        SetObjValue(*o, v);
        // The two levels are two values of one object: the first goes to the main value, the
        // second to index 1.
        v.Value.asInt = r.levels->second;
        SetObjValueIdx(*o, v, 1);
    } else if (!r.parts.empty()) {
        auto& parts = o->ValDataList;
        for (const auto& [i, value] : r.parts)
            if (i < static_cast<int>(parts.size())) parts[static_cast<std::size_t>(i)].Value.asInt = value;
        // The parts are written straight into ValDataList and not through SetObjValue, so the flag
        // that valueStored tests is set here.
        o->NewValue = true;
    } else if (r.value) {
        // a slider keeps the object's range; a value beyond it is never sent
        if (const std::optional<TValueRange> range = InputRange(*o); range && !range->contains(*r.value)) {
            Beep(BeepKind::Error);
            return;
        }
        TValData v = GetObjValue(*o);
        // An integer object takes the nearest whole number: 20.6 is stored as 21, where a plain
        // cast would give 20.
        if (v.OrgType == TValueType::TypeInt) v.Value.asInt = static_cast<int>(std::lround(*r.value));
        else v.Value.asDouble = *r.value;
        SetObjValue(*o, v);
    }
    valueStored(*o);
}

// The gate to sending: without NewValue nothing is passed on, so callers may call this after a
// cancelled dialog as well.
void TLumaraShowF::valueStored(TPSObj& obj) {
    if (obj.NewValue && context_.valueStored) context_.valueStored(obj);
}

// Runs a dialog during which the views may close or this window may be destroyed. The run function
// tells whether the user confirmed something; the result tells whether the window still stands.
// After false the caller must not touch the object or a member, since both may be gone.
bool TLumaraShowF::runModal(const std::function<bool()>& run) {
    QPointer<TLumaraShowF> self(this);
    ++modalDepth_;
    const bool confirmed = run();
    if (!self) return false;
    if (!closing_) {
        --modalDepth_;
        return true;
    }
    // the views closed meanwhile: what the user confirmed went nowhere, which is
    // said; the window goes once the dialogs have returned
    if (confirmed) DialogError(nullptr, NotSentText(NotSent::ConnectionEnded));
    // The message box lets events run too, so the window is checked once more before its members
    // are used.
    if (!self) return false;
    // With two dialogs nested the depth goes from 2 to 1 to 0, and the outer one, returning last,
    // deletes the window. An earlier deletion would pull it from under the outer call.
    if (--modalDepth_ == 0) deleteLater();
    return false;
}

// Opens a heating or colour-light window and applies its edit afterwards. An empty edit counts as
// not confirmed, so closing views raise no message about it. The edit touches the object after
// runModal has said that the window stands, and NewValue makes controlClicked send it.
bool TLumaraShowF::deviceWindow(TPSObj& obj, const std::function<ClientViewHooks::ObjectEdit()>& open) {
    ClientViewHooks::ObjectEdit edit;
    if (!runModal([&] {
            edit = open();
            return static_cast<bool>(edit);
        }))
        return false;
    if (edit) {
        edit(obj);
        obj.NewValue = true;
    }
    return true;
}

// Sends a click to the handler of the control's kind. The handlers return false when the window
// went while their dialog ran, and true otherwise, even if nothing changed. After false neither
// the object nor the window may be used, hence the return before ShowObj.
void TLumaraShowF::controlClicked(int objListPos, QWidget* control) {
    TPSObj* obj = objectAt(objListPos);
    if (!obj || closing_) return;
    bool alive = true;
    const int entry = entryOf(*obj);
    if (entry < 0) return;
    const ControlKindFacts* row = ControlKindFactsOf(obj->Views[static_cast<std::size_t>(entry)].ActVisuType);
    switch (row ? row->click : ControlClick::None) {
    case ControlClick::Panel: alive = objPanelClick(*obj, control); break;
    case ControlClick::Picture: alive = objImageClick(*obj, control); break;
    case ControlClick::Value:
        if (autoView_ || (layoutOf(*obj) && !layoutOf(*obj)->NoInput)) alive = inputObjValue(*obj);
        break;
    case ControlClick::Button: objButtonClick(*obj); break;
    case ControlClick::Heating: alive = heatingClick(*obj, control); break;
    case ControlClick::ColourWindow:
        if (obj->DevCode == DevCode::ColourTempDimmer && ViewHooks().colorLightWindow)
            alive = deviceWindow(*obj, [&] { return ViewHooks().colorLightWindow(this, *obj); });
        break;
    case ControlClick::None: break;
    }
    if (!alive) return;
    ShowObj(*obj);
    valueStored(*obj);
}

// Objects of kind 'U' step to the next state with ScreenInputKind 0 and offer a choice with 1; the
// rest get the value dialog. An automatic view has no layout to ask and goes straight to the
// dialog.
bool TLumaraShowF::objPanelClick(TPSObj& obj, QWidget* control) {
    if (autoView_) return inputObjValue(obj);
    const TVisuForm* layout = layoutOf(obj);
    if (!layout || layout->NoInput) return true;
    if (obj.ObjKind == u'U' && layout->ScreenInputKind == 0) stepState(obj);
    else if (obj.ObjKind == u'U' && layout->ScreenInputKind == 1) return chooseState(obj, control);
    else return inputObjValue(obj);
    return true;
}

bool TLumaraShowF::objImageClick(TPSObj& obj, QWidget* control) {
    const TVisuForm* layout = autoView_ ? nullptr : layoutOf(obj);
    if (!autoView_ && layout && layout->NoInput) return true;
    bool stepping;
    // Without a layout the number of states decides: with "1Z:" and "2Z:" a click steps, and from
    // "3Z:" on the user chooses from a list.
    if (!layout) stepping = obj.TypInfo.isEmpty() || !obj.TypInfo.contains(QStringLiteral("3Z:"));
    else stepping = layout->ScreenInputKind == 0;
    if (!stepping) return chooseState(obj, control);
    stepState(obj);
    // For an object whose TypInfo begins with "TASTER", in whatever case, OUnit holds a link that
    // is followed after the step.
    if (obj.TypInfo.left(6).toUpper() == u"TASTER" && !obj.OUnit.trimmed().isEmpty())
        followLink(obj.OUnit.trimmed());
    return true;
}

// A button has no value to enter: it stores a default TValData and then follows the link in
// TypInfo, if there is one.
void TLumaraShowF::objButtonClick(TPSObj& obj) {
    if (obj.DoBeep) Beep(BeepKind::Plain);
    SetObjValue(obj, TValData());
    const QString link = obj.TypInfo.trimmed();
    if (!link.isEmpty()) followLink(link);
}

// "Vollbild" and "Fenster" switch this window's mode, in upper or lower case. Other links go to
// the context as an instruction, or nowhere when it has no handler.
void TLumaraShowF::followLink(const QString& link) {
    if (link.compare(QStringLiteral("Vollbild"), Qt::CaseInsensitive) == 0) {
        WinFullMode = true;
        SetFullMode();
    } else if (link.compare(QStringLiteral("Fenster"), Qt::CaseInsensitive) == 0) {
        WinFullMode = false;
        SetFullMode();
    } else if (context_.execPgmVisuInstruction) {
        context_.execPgmVisuInstruction(link);
    }
}

bool TLumaraShowF::heatingClick(TPSObj& obj, QWidget* control) {
    const TVisuForm* layout = layoutOf(obj);
    if (!autoView_ && !(layout && !layout->NoInput)) return true;
    const QPoint at = control->mapToGlobal(QPoint(5, 30));
    auto& hook =
        obj.DevCode == DevCode::Fht ? ViewHooks().fhtControllerWindow : ViewHooks().roomControllerWindow;
    if (!hook) return true;
    return deviceWindow(obj, [&] { return hook(this, obj, at.x(), at.y()); });
}

// Goes to the next state and back to 0 after the last. With the keys "1Z:" and "2Z:" state 0
// becomes 1, and 1 becomes 0 because "3Z:" is missing.
void TLumaraShowF::stepState(TPSObj& obj) {
    TValData v = GetObjValue(obj);
    int next = v.Value.asInt + 1;
    if (!HasState(obj, next)) next = 0;
    v.Value.asInt = next;
    SetObjValue(obj, v);
}

bool TLumaraShowF::chooseState(TPSObj& obj, QWidget* control) {
    TEingabeF dialog; // no child of the window, which may close while it runs
    TEingabeF::Request request;
    request.InpBez = obj.ObjDescr;
    request.InpArt = 90;
    TValData v = GetObjValue(obj);
    request.VarIdx = v.Value.asInt;
    // The list ends at the first missing key, so it has no gaps and a choice's position is its
    // state number. The answer can therefore be stored as it is.
    for (int s = 0; HasState(obj, s); ++s)
        request.Choices << GetKeyField(StateKey(s), obj.TypInfo);
    request.InpAnz = 64;
    dialog.Init(request);
    dialog.move(control->mapToGlobal(QPoint(0, control->height())));
    int answer = QDialog::Rejected;
    if (!runModal([&] {
            answer = ExecModal(dialog);
            // An OK without a choice is not reported as confirmed, so no message about an unsent
            // value follows if the views closed.
            return answer == QDialog::Accepted && dialog.inputResult().InpWert >= 0;
        }))
        return false;
    if (answer != QDialog::Accepted) return true;
    const int chosen = dialog.inputResult().InpWert;
    if (chosen < 0) return true; // closed without a choice: nothing changes
    v.Value.asInt = chosen;
    SetObjValue(obj, v);
    return true;
}

// Lets the user type a new value and stores it. Calls from the list skip the test for a layout
// that forbids input and for a place in the view. Sending is left to the caller; controlClicked
// does it through valueStored.
bool TLumaraShowF::inputObjValue(TPSObj& obj, bool fromList) {
    if (!autoView_ && !fromList) {
        const TVisuForm* layout = layoutOf(obj);
        if (layout && layout->NoInput) return true;
        if (FindObjView(obj) < 0) return true;
    }
    const TValData v = GetObjValue(obj);
    TEingabeF dialog; // no child of the window, which may close while it runs
    TEingabeF::Request request;
    request.InpBez = obj.ObjDescr;
    request.InpArt = BoxKind(v.OrgType);
    // A value type without a box kind cannot be typed, so no dialog opens.
    if (request.InpArt == 0) return true;
    request.InpStr = BoxText(obj);
    if (request.InpArt == 20 || request.InpArt == 30)
        if (const std::optional<TValueRange> range = InputRange(obj))
            request.Range = TEingabeF::Request::NumberRange{range->minimum, range->maximum};
    const int entry = entryOf(obj);
    if (entry >= 0) {
        const TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
        dialog.move(canvas_->mapToGlobal(QPoint(place.Left, place.Top)));
    }
    dialog.Init(request);
    // the box follows the object's value while the user has not typed
    const TPSObj* shown = &obj; // compared only: the object may go with the views
    // The dialog is the connection's context object, so the connection ends with it and the lambda
    // cannot reach a dialog that is gone.
    connect(this, &TLumaraShowF::objectShown, &dialog, [&dialog, shown](const TPSObj& changed) {
        if (&changed == shown) dialog.followStartText(BoxText(changed));
    });
    int answer = QDialog::Rejected;
    if (!runModal([&] {
            answer = ExecModal(dialog);
            return answer == QDialog::Accepted;
        }))
        return false;
    if (answer != QDialog::Accepted) return true;
    // OK on the value as shown changes nothing: a newer value of the engine stays
    if (dialog.inputResult().InpStr == dialog.startText()) return true;
    // The value is read again because the engine may have changed it while the dialog ran. Text
    // that cannot be read as the value's type leaves the object as it is.
    TValData n = GetObjValue(obj);
    switch (n.OrgType) {
    case TValueType::TypeString:
        n.Value.asString = dialog.inputResult().InpStr;
        break;
    case TValueType::TypeInt: {
        const auto i = ParseIntText(dialog.inputResult().InpStr);
        if (!i) return true;
        n.Value.asInt = *i;
        break;
    }
    case TValueType::TypeUser: {
        const int state = UserTextValue(obj, dialog.inputResult().InpStr);
        // A negative result means that the text names no state of this object.
        if (state < 0) return true;
        n.Value.asInt = state;
        break;
    }
    case TValueType::TypeDouble: {
        // Typed with '.' or ','; "inf" and "nan" are no value.
        const auto d = ParseDecimalText(dialog.inputResult().InpStr, DecimalMark::DotOrComma, true);
        if (!d) return true;
        n.Value.asDouble = *d;
        break;
    }
    default:
        return true;
    }
    SetObjValue(obj, n);
    ShowObj(obj);
    return true;
}

} // namespace lumara
