// The user's inputs in a view window: clicks on the controls, the controls' own
// change events, the value and state dialogs and the object links.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "controls/Beep.h"
#include "controls/ColorButton.h"
#include "controls/ColorLightPanel.h"
#include "controls/DimmerPanel.h"
#include "controls/InputDialog.h"
#include "controls/ModalRun.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"

#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace lumara {

namespace {

constexpr int kNoInputBit = 0x100;

QString StateKey(int state) {
    return QString::number(state + 1) + QStringLiteral("Z:");
}

bool HasState(const TPSObj& obj, int state) {
    return (u';' + obj.TypInfo).contains(u';' + StateKey(state));
}

} // namespace

void TLumaraShowF::wireInput(QWidget* control, QChar letter, TPSObj& obj, const TVisuForm* layout) {
    const bool noInputBit = (obj.BitInfos & kNoInputBit) != 0;
    const bool layoutNoInput = layout && layout->NoInput;
    bool allowed = !layoutNoInput && InputOK && !noInputBit;
    if (layout && (letter == u'P' || letter == u'Q' || letter == u'G')) allowed = !layoutNoInput && InputOK;
    if (!layout) {
        if (letter == u'P' || letter == u'Q')
            allowed = InputOK && !DevCode::isSensor(obj.DevCode) && !noInputBit;
        else if (letter == u'I')
            allowed = allowed && !DevCode::isPictureSensor(obj.DevCode);
        else if (letter == u'G')
            allowed = InputOK && !DevCode::isSensor(obj.DevCode) && !noInputBit;
    }
    if (!InputOK) allowed = false; // a view without input rights takes no input at all
    control->installEventFilter(this);
    const int at = obj.ObjIdx;
    switch (letter.unicode()) {
    case u'P':
    case u'I':
    case u'G':
    case u'X':
        control->setProperty("clickable", allowed);
        if (letter == u'X' && !allowed) control->setEnabled(false);
        break;
    case u'Q': {
        auto* c = static_cast<ObjectStatePanel*>(control);
        if (allowed) c->setClickHandler([this, at, c](int) { controlClicked(at, c); });
        control->setProperty("clickable", false); // the panel reports its own clicks
        break;
    }
    case u'B': {
        auto* c = static_cast<ColorButton*>(control);
        if (allowed) QObject::connect(c, &QAbstractButton::clicked, this, [this, at, c] { controlClicked(at, c); });
        else c->setEnabled(false);
        break;
    }
    case u'R': {
        auto* c = static_cast<SliderPanel*>(control);
        if (!allowed) {
            c->setEnabled(false);
            break;
        }
        c->setValueHandler([this, at](const SliderReport& r) {
            TPSObj* o = objectAt(at);
            if (!o || !r.byUser) return;
            TValData v = GetObjValue(*o);
            if (v.OrgType == TValueType::TypeInt) v.Value.asInt = static_cast<int>(std::lround(r.value));
            else v.Value.asDouble = r.value;
            SetObjValue(*o, v);
        });
        break;
    }
    case u'D': {
        auto* c = static_cast<DimmerPanel*>(control);
        if (!allowed) {
            c->setEnabled(false);
            break;
        }
        // a click on a colour-temperature dimmer opens the colour-light window
        c->setProperty("clickable", obj.DevCode == DevCode::ColourTempDimmer);
        c->setDimmerHandler([this, at](const DimmerReport& r) {
            TPSObj* o = objectAt(at);
            if (!o || !r.byUser) return;
            if (DevCode::isDimmer(o->DevCode)) {
                auto& parts = o->ValDataList;
                if (!parts.empty()) parts[0].Value.asInt = r.state;
                if (parts.size() > 1) parts[1].Value.asInt = static_cast<int>(std::lround(r.value));
                if (parts.size() > 2) parts[2].Value.asInt = r.colorTemp;
                o->NewValue = true;
                return;
            }
            TValData v = GetObjValue(*o);
            if (v.OrgType == TValueType::TypeInt) v.Value.asInt = static_cast<int>(std::lround(r.value));
            else v.Value.asDouble = r.value;
            SetObjValue(*o, v);
        });
        break;
    }
    case u'C': {
        auto* c = static_cast<ColorLightPanel*>(control);
        if (!allowed) {
            c->setEnabled(false);
            break;
        }
        c->setLightHandler([this, at](const ColorLightReport& r) {
            TPSObj* o = objectAt(at);
            if (!o || !r.byUser) return;
            auto& parts = o->ValDataList;
            auto set = [&parts](std::size_t i, int v) {
                if (i < parts.size()) parts[i].Value.asInt = v;
            };
            if (o->DevCode == DevCode::TwoPartColourLamp) {
                set(0, 1);
                set(1, r.bright);
                set(2, r.hue);
            } else {
                set(0, r.state);
                set(1, r.colorMode);
                set(2, r.bright);
                set(3, r.hue);
                set(4, r.sat);
                set(5, r.colorTemp);
            }
            o->NewValue = true;
        });
        break;
    }
    case u'J': {
        auto* c = static_cast<ShutterPanel*>(control);
        c->setInputAllowed(allowed);
        if (allowed)
            c->setInputHandler([this, at](ShutterPanel&, int level, int slats) {
                TPSObj* o = objectAt(at);
                if (!o) return;
                const TVisuForm* l = layoutOf(*o);
                if (l && l->NoInput) return;
                TValData v = GetObjValue(*o);
                v.OrgType = TValueType::TypeInt;
                v.Value.asInt = level;
                SetObjValue(*o, v);
                v.Value.asInt = slats;
                SetObjValueIdx(*o, v, 1);
            });
        break;
    }
    default:
        break;
    }
    if (allowed && letter != u'J') control->setCursor(Qt::PointingHandCursor);
}

bool TLumaraShowF::runModal(const std::function<void()>& run) {
    QPointer<TLumaraShowF> self(this);
    ++modalDepth_;
    run();
    if (!self) return false;
    --modalDepth_;
    if (!closing_) return true;
    // the views closed meanwhile: the window goes once the dialogs have returned
    if (modalDepth_ == 0) deleteLater();
    return false;
}

void TLumaraShowF::controlClicked(int objListPos, QWidget* control) {
    TPSObj* obj = objectAt(objListPos);
    if (!obj || closing_) return;
    bool alive = true;
    const int entry = entryOf(*obj);
    if (entry < 0) return;
    switch (obj->Views[static_cast<std::size_t>(entry)].ActVisuType.unicode()) {
    case u'P': alive = objPanelClick(*obj, control); break;
    case u'Q':
    case u'I': alive = objImageClick(*obj, control); break;
    case u'G':
        if (autoView_ || (layoutOf(*obj) && !layoutOf(*obj)->NoInput)) alive = inputObjValue(*obj);
        break;
    case u'B': objButtonClick(*obj); break;
    case u'X': alive = heatingClick(*obj, control); break;
    case u'D':
        if (obj->DevCode == DevCode::ColourTempDimmer && ViewHooks().colorLightWindow) {
            bool stored = false;
            alive = runModal([&] { stored = ViewHooks().colorLightWindow(this, *obj); });
            if (alive && stored) obj->NewValue = true;
        }
        break;
    default: break;
    }
    if (alive) ShowObj(*obj);
}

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
    if (!layout) stepping = obj.TypInfo.isEmpty() || !obj.TypInfo.contains(QStringLiteral("3Z:"));
    else stepping = layout->ScreenInputKind == 0;
    if (!stepping) return chooseState(obj, control);
    stepState(obj);
    if (obj.TypInfo.left(6).toUpper() == u"TASTER" && !obj.OUnit.trimmed().isEmpty())
        followLink(obj.OUnit.trimmed());
    return true;
}

void TLumaraShowF::objButtonClick(TPSObj& obj) {
    if (obj.DoBeep) Beep(BeepKind::Plain);
    SetObjValue(obj, TValData());
    const QString link = obj.TypInfo.trimmed();
    if (!link.isEmpty()) followLink(link);
}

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
    bool stored = false;
    if (!runModal([&] { stored = hook(this, obj, at.x(), at.y()); })) return false;
    if (stored) obj.NewValue = true;
    return true;
}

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
    for (int s = 0; HasState(obj, s); ++s)
        request.Choices << GetKeyField(StateKey(s), obj.TypInfo);
    request.InpAnz = 64;
    dialog.Init(request);
    dialog.move(control->mapToGlobal(QPoint(0, control->height())));
    int answer = QDialog::Rejected;
    if (!runModal([&] { answer = ExecModal(dialog); })) return false;
    if (answer != QDialog::Accepted) return true;
    const int chosen = dialog.inputResult().InpWert;
    if (chosen < 0) return true; // closed without a choice: nothing changes
    v.Value.asInt = chosen;
    SetObjValue(obj, v);
    return true;
}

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
    const QChar sep = ProgFormatSettings().DecimalSeparator;
    switch (v.OrgType) {
    case TValueType::TypeString:
        request.InpStr = v.Value.asString;
        request.InpArt = 10;
        break;
    case TValueType::TypeInt:
        request.InpStr = QString::number(v.Value.asInt);
        request.InpArt = 20;
        break;
    case TValueType::TypeUser:
        request.InpStr = ObjValueToText(obj);
        request.InpArt = 10;
        break;
    case TValueType::TypeDouble: {
        QString text = QString::number(v.Value.asDouble, 'f', obj.Format);
        if (sep == u',') text.replace(u'.', u',');
        request.InpStr = text.trimmed();
        request.InpArt = 30;
        break;
    }
    default:
        return true;
    }
    const int entry = entryOf(obj);
    if (entry >= 0) {
        const TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
        dialog.move(canvas_->mapToGlobal(QPoint(place.Left, place.Top)));
    }
    dialog.Init(request);
    int answer = QDialog::Rejected;
    if (!runModal([&] { answer = ExecModal(dialog); })) return false;
    if (answer != QDialog::Accepted) return true;
    TValData n = v;
    switch (v.OrgType) {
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
