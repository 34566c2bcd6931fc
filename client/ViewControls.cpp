// The display controls of a view window: chosen, configured and wired per object,
// and filled with the object's values.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "client/model/ClientViewRules.h"
#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "controls/BarGauge.h"
#include "controls/ColorLightPanel.h"
#include "controls/ControlKinds.h"
#include "controls/DimmerPanel.h"
#include "controls/ImageWidget.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"

#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNoInputBit = 0x100;

FontSpec FontOf(const TFontLook& f) {
    FontSpec fontSpec;
    fontSpec.name = f.Name;
    fontSpec.size = f.Size;
    fontSpec.color = f.Color;
    fontSpec.style = f.StyleByte;
    return fontSpec;
}

// The layout's settings as the controls take them.
ControlForm FormOf(const TVisuForm& l) {
    ControlForm f;
    f.look.color = l.Panel.Color;
    f.look.bevelInnerIdx = l.Panel.BevelInnerIdx;
    f.look.bevelOuterIdx = l.Panel.BevelOuterIdx;
    f.look.bevelWidth = l.Panel.BevelWidth;
    f.look.borderWidth = l.Panel.BorderWidth;
    f.look.border = l.Panel.Border;
    f.look.head = FontOf(l.FontHead);
    f.look.value = FontOf(l.FontVal);
    f.noHeadline = l.NoHeadline;
    f.noValue = l.NoValue;
    f.stretch = l.Stretch;
    f.panelChars = l.PanelChars;
    f.panelRows = l.PanelRows;
    f.gaugeDir = l.GgeDir;
    f.outValIdx = l.OutValIdx;
    f.barColor = l.BarColor;
    return f;
}

double Part0Double(const TPSObj& obj, int index = 0) {
    if (index >= static_cast<int>(obj.ValDataList.size())) return 0;
    const TValData& p = obj.ValDataList[static_cast<std::size_t>(index)];
    return p.OrgType == TValueType::TypeDouble ? p.Value.asDouble : p.Value.asInt;
}

int PartInt(const TPSObj& obj, int index) {
    if (index >= static_cast<int>(obj.ValDataList.size())) return 0;
    const TValData& p = obj.ValDataList[static_cast<std::size_t>(index)];
    return p.OrgType == TValueType::TypeDouble ? static_cast<int>(std::lround(p.Value.asDouble)) : p.Value.asInt;
}

bool HeatingCode(int dc) {
    return DevCode::isRoomController(dc);
}

} // namespace

void TLumaraShowF::createViewControls(int entry, TPSObj& obj, bool allObjects) {
    if (entry < 0 || entry >= static_cast<int>(obj.Views.size())) return;
    TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
    const TVisuForm* layout = allObjects ? nullptr : layoutOf(obj);
    const QChar letter = ChooseVisuType(obj, layout, allObjects);
    place.ActVisuType = letter;
    if (letter == u' ') return;
    const ControlKindRow* row = ControlKindOf(letter);
    if (!row) return;
    const bool hints = !(context_.config && context_.config->DeactivateHints);
    if (row->widensEmptyRange && obj.maxVal <= obj.minVal) obj.maxVal = obj.minVal + 1;
    ControlSetup s;
    if (layout) s.form = FormOf(*layout);
    s.descr = obj.ObjDescr;
    s.name = obj.ObjNam;
    s.typInfo = obj.TypInfo;
    s.typInfoB = obj.TypInfoB;
    s.bitmapDir = context_.config ? context_.config->DirBMP : QString();
    s.objIdx = obj.ObjIdx;
    s.devCode = obj.DevCode;
    s.valCode = obj.ValCode;
    s.format = obj.Format;
    s.minVal = obj.minVal;
    s.maxVal = obj.maxVal;
    s.decimalSep = ProgFormatSettings().DecimalSeparator;
    if (!obj.ValDataList.empty() && obj.ValDataList[0].OrgType == TValueType::TypeString)
        s.bottomText = obj.ValDataList[0].Value.asString;
    const BuiltControl built = BuildControl(letter, s, canvas_);
    QWidget* control = built.widget;
    control->setObjectName(QStringLiteral("Obj_") + obj.ObjNam);
    control->setProperty("objListPos", obj.ObjIdx);
    control->setVisible(!obj.Unvisible);
    if (hints && row->clientTip) control->setToolTip(obj.ObjDescr);
    control->setGeometry(place.Left, place.Top, place.Width, place.Height);
    controls_[obj.ObjIdx] = control;
    wireInput(control, letter, obj, layout);
    if (built.placed) built.placed();
    // inner parts take the right button for the object menu too
    for (QWidget* inner : row->menuParts(control)) {
        inner->setProperty("objListPos", obj.ObjIdx);
        inner->installEventFilter(this);
    }
}

void TLumaraShowF::ShowObj(TPSObj& obj) {
    const TVisuForm* layout = layoutOf(obj);
    if (obj.IsInList && listInfoView_) showListRow(obj);
    const int entry = entryOf(obj);
    if (entry < 0) return;
    const TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
    QWidget* c = control(obj.ObjIdx);
    if (!c) return;
    const QChar letter = place.ActVisuType;
    const bool visible = !obj.Unvisible;
    auto doPlace = [&] { c->move(place.Left, place.Top); };
    const QChar kind = obj.ObjKind;
    if (kind == u'N' || kind == u'U') {
        switch (letter.unicode()) {
        case u'I':
            doPlace();
            loadStatePicture(c, obj, layout, place);
            c->setVisible(visible);
            break;
        case u'G': {
            auto* g = static_cast<BarGauge*>(c);
            doPlace();
            const double v = Part0Double(obj);
            if (layout) {
                const bool high = layout->BarColor != layout->BarColorHigh && v >= layout->BarColorSwitchVal;
                g->setBarColor(high ? layout->BarColorHigh : layout->BarColor);
            }
            c->setVisible(visible);
            g->setValue(v);
            break;
        }
        case u'J':
            static_cast<ShutterPanel*>(c)->setLevels(PartInt(obj, 0), PartInt(obj, 1));
            c->setVisible(visible);
            break;
        case u'P':
            doPlace();
            static_cast<TextFrame*>(c)->setBottomText(ObjValueToText(obj));
            c->setVisible(visible);
            break;
        case u'R':
            doPlace();
            c->setVisible(visible);
            static_cast<SliderPanel*>(c)->setValue(PartInt(obj, 0));
            break;
        case u'D': {
            auto* d = static_cast<DimmerPanel*>(c);
            doPlace();
            c->setVisible(visible);
            const TValueType t = obj.ValDataList.empty() ? TValueType::None : obj.ValDataList[0].OrgType;
            if (t == TValueType::TypeUser) {
                d->setState(PartInt(obj, 0));
                d->setValue(PartInt(obj, 1));
                if (obj.DevCode == DevCode::ColourTempDimmer) d->setColorTemp(PartInt(obj, 2));
            } else {
                d->setValue(PartInt(obj, 0));
            }
            break;
        }
        case u'C': {
            auto* l = static_cast<ColorLightPanel*>(c);
            doPlace();
            c->setVisible(visible);
            ColorLightPanel::Light light = l->light();
            if (obj.DevCode == DevCode::TwoPartColourLamp) {
                if (!obj.ValDataList.empty()) obj.ValDataList[0].Value.asInt = 1;
                light.bright = PartInt(obj, 1);
                light.hue = PartInt(obj, 2);
            } else {
                light.colorMode = PartInt(obj, 1);
                light.bright = PartInt(obj, 2);
                light.hue = PartInt(obj, 3);
                light.sat = PartInt(obj, 4);
                light.colorTemp = PartInt(obj, 5);
            }
            light.state = PartInt(obj, 0);
            l->setLight(light);
            break;
        }
        case u'X':
            doPlace();
            c->setVisible(visible);
            if (obj.DevCode == DevCode::Fht) {
                auto* f = static_cast<FhtThermostatPanel*>(c);
                FhtValues values = f->values();
                values.setPoint = Part0Double(obj, 0);
                values.curTemp = Part0Double(obj, 1);
                values.fenstStat = static_cast<std::uint8_t>(PartInt(obj, 2));
                values.modus = PartInt(obj, 3);
                values.koffer = static_cast<std::int16_t>(PartInt(obj, 4));
                f->setValues(values);
            } else if (HeatingCode(obj.DevCode)) {
                auto* r = static_cast<RoomThermostatPanel*>(c);
                RoomThermostatValues values = r->values();
                values.setPoint = Part0Double(obj, 0);
                const int dc = obj.DevCode;
                if (DevCode::isThermostatChannel(dc)) {
                    values.actHumidity = PartInt(obj, 1);
                    values.actTemperature = Part0Double(obj, 2);
                    if (dc != DevCode::Thermostat) values.mode = PartInt(obj, 3);
                } else if (DevCode::isRadiator(dc)) {
                    values.actTemperature = Part0Double(obj, 1);
                    values.ventilPos = PartInt(obj, 2);
                } else if (DevCode::isEnOceanRoom(dc)) {
                    values.actTemperature = Part0Double(obj, 1);
                }
                r->setValues(values);
            }
            break;
        case u'Q':
            doPlace();
            c->setVisible(visible);
            static_cast<ObjectStatePanel*>(c)->showValue(PartInt(obj, 0));
            break;
        default:
            break;
        }
    } else if (kind == u'S') {
        doPlace();
        if (letter == u'P') static_cast<TextFrame*>(c)->setBottomText(ObjValueToText(obj));
        else if (letter == u'Q') static_cast<ObjectStatePanel*>(c)->showValue(PartInt(obj, 0));
        else if (letter == u'I') loadStatePicture(c, obj, layout, place);
        c->setVisible(visible);
    } else if (kind == u'B') {
        doPlace();
        c->setVisible(visible);
    } else if (letter == u'I' || letter == u'P' || letter == u'G') {
        c->setVisible(visible);
    }
}

void TLumaraShowF::loadStatePicture(QWidget* control, TPSObj& obj, const TVisuForm* layout, const TObjView& place) {
    auto* image = static_cast<ImageWidget*>(control);
    QString pictures = obj.TypInfoB;
    if (layout && !layout->TypInfoB.isEmpty()) pictures = layout->TypInfoB;
    const int key = PartInt(obj, 0) + 1;
    QString reference = GetKeyField(QString::number(key) + QStringLiteral("B:"), pictures);
    if (reference.size() >= 2) reference = reference.mid(1);
    if (key < 0 || reference.isEmpty()) {
        image->setPicture(QImage());
        return;
    }
    const QString dir = context_.config ? context_.config->DirBMP : QString();
    QString file = context_.bitmapDirFromConfig && QFileInfo(reference).isAbsolute() ? reference
                                                                                      : FindPictureFile(dir, reference);
    if (file.isEmpty() || !LoadImagePicture(*image, ' ', file, '0', stored::clBlue, dir) || image->picture().isNull()) {
        QImage red(std::max(place.Width, 1), std::max(place.Height, 1), QImage::Format_ARGB32);
        red.fill(Qt::red);
        image->setPicture(red);
        image->setProperty("missingPicture", reference);
        if (ViewHooks().pictureMissing) ViewHooks().pictureMissing(this, reference);
        return;
    }
    image->setProperty("missingPicture", QVariant());
    image->update();
}
