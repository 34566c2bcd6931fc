// The display controls of a view window: chosen, configured and wired per object,
// and filled with the object's values.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "client/model/ClientViewRules.h"
#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/ColorLightPanel.h"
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

namespace lumara {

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

FontSpec DefaultFont(std::int32_t colour) {
    FontSpec fontSpec;
    fontSpec.name = QStringLiteral("MS Sans Serif");
    fontSpec.size = 8;
    fontSpec.color = colour;
    fontSpec.style = 1;
    return fontSpec;
}

void ApplyLook(PanelBase& panel, const TVisuForm* layout, std::int32_t valueColour, int borderWidth = 2) {
    if (layout) {
        panel.setColor(layout->Panel.Color);
        panel.setBevelInner(BevelFromIndex(layout->Panel.BevelInnerIdx));
        panel.setBevelOuter(BevelFromIndex(layout->Panel.BevelOuterIdx));
        panel.setBevelWidth(layout->Panel.BevelWidth);
        panel.setBorderWidth(layout->Panel.BorderWidth);
        panel.setBorder(layout->Panel.Border);
        panel.setHeadFont(FontOf(layout->FontHead));
        panel.setValueFont(FontOf(layout->FontVal));
        return;
    }
    panel.setColor(stored::clBtnFace);
    panel.setBevelInner(Bevel::Lowered);
    panel.setBevelOuter(Bevel::Raised);
    panel.setBevelWidth(1);
    panel.setBorderWidth(borderWidth);
    panel.setHeadFont(DefaultFont(0));
    panel.setValueFont(DefaultFont(valueColour));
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

// Ten scale marks over the range, so a wide range draws no million ticks.
int ScaleStep(double min, double max) {
    return static_cast<int>(std::clamp((max - min) / 10.0, 1.0, 1e9));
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
    const bool hints = !(context_.config && context_.config->DeactivateHints);
    const QString descr = obj.ObjDescr;
    const bool hasDescr = !DelTrailingBlanks(descr).isEmpty();
    QWidget* control = nullptr;
    // The setup of the controls that take it once placed and wired.
    std::function<void()> setupPlaced;
    switch (letter.unicode()) {
    case u'P': {
        auto* c = new TextFrame(canvas_);
        ApplyLook(*c, layout, 0);
        c->setTopText(descr);
        if (layout) {
            c->setNoHeadline(layout->NoHeadline);
            c->setRowLength(layout->PanelChars);
            c->setRowCount(layout->PanelRows);
        }
        if (!obj.ValDataList.empty() && obj.ValDataList[0].OrgType == TValueType::TypeString)
            c->setBottomText(obj.ValDataList[0].Value.asString);
        control = c;
        break;
    }
    case u'Q': {
        auto* c = new ObjectStatePanel(canvas_);
        ApplyLook(*c, layout, stored::clWhite);
        ObjectStatePanel::Setup s;
        s.objBez = descr;
        s.typInfo = obj.TypInfo;
        s.typInfoB = obj.TypInfoB;
        s.valColor = layout ? layout->BarColor : stored::clBlue;
        s.bitmapDir = context_.config ? context_.config->DirBMP : QString();
        s.objIdx = obj.ObjIdx;
        s.mode = obj.TypInfoB.isEmpty() ? 2 : 1;
        setupPlaced = [c, s] { c->setup(s); };
        control = c;
        break;
    }
    case u'I': {
        auto* c = new ImageWidget(canvas_);
        if (layout) c->setStretch(layout->Stretch);
        control = c;
        break;
    }
    case u'B': {
        auto* c = new ColorButton(canvas_);
        c->setText(descr);
        QFont f(layout ? layout->FontHead.Name : QStringLiteral("MS Sans Serif"));
        f.setPointSize(layout ? layout->FontHead.Size : 8);
        f.setBold(layout ? (layout->FontHead.StyleByte & 1) : true);
        c->setFont(f);
        if (layout && layout->Panel.Color != 0) c->setFaceColor(layout->Panel.Color);
        c->setFontColor(layout ? layout->FontHead.Color : 0);
        control = c;
        break;
    }
    case u'C': {
        auto* c = new ColorLightPanel(canvas_);
        ApplyLook(*c, layout, stored::clWhite);
        ColorLightPanel::Setup s;
        s.devCode = obj.DevCode;
        s.valCode = obj.ValCode;
        s.timerDelay = 4;
        s.idxVal = obj.ObjIdx;
        s.objIdx = obj.ObjIdx;
        s.valColor = layout ? layout->BarColor : stored::clBlue;
        c->setup(s);
        c->setMin(0);
        c->setMax(obj.DevCode == DevCode::ColourLamp ? 255 : 100);
        c->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        c->setShowSkala(false);
        if (layout) c->setNoValue(layout->NoValue);
        if (hasDescr) c->setTopText(descr);
        control = c;
        break;
    }
    case u'G': {
        auto* c = new BarGauge(canvas_);
        ApplyLook(*c, layout, 0);
        if (obj.maxVal <= obj.minVal) obj.maxVal = obj.minVal + 1;
        BarGauge::Setup s;
        s.minValue = static_cast<int>(std::lround(obj.minVal));
        s.maxValue = static_cast<int>(std::lround(obj.maxVal));
        s.decimals = obj.Format;
        s.decimalSep = ProgFormatSettings().DecimalSeparator;
        s.idxVal = obj.ObjIdx;
        if (layout) {
            s.noHeadline = layout->NoHeadline;
            s.noValue = layout->NoValue;
            s.direction = layout->GgeDir;
            s.kind =
                layout->NoValue ? ' ' : (layout->OutValIdx == 2 ? 'P' : (layout->OutValIdx == 1 ? 'W' : ' '));
            s.barColor = layout->BarColor;
        } else {
            s.kind = 'W';
            s.barColor = stored::clBlue;
            s.direction = 0;
        }
        if (hasDescr) s.header = descr;
        setupPlaced = [c, s] { c->setup(s); };
        control = c;
        break;
    }
    case u'R': {
        auto* c = new SliderPanel(canvas_);
        ApplyLook(*c, layout, stored::clWhite);
        SliderPanel::Setup s;
        s.timerDelay = 4;
        s.idxVal = obj.ObjIdx;
        s.objIdx = obj.ObjIdx;
        if (obj.ValCode == 40 || obj.ValCode > 40000) {
            c->setMin(0);
            s.vk = 2;
            s.nk = 0;
        } else {
            c->setMin(std::round(obj.minVal));
            s.vk = 5;
            s.nk = obj.Format;
        }
        s.valColor = layout ? layout->BarColor : stored::clBlue;
        c->setup(s);
        c->setMax(std::round(obj.maxVal));
        c->setSkala(ScaleStep(obj.ValCode == 40 || obj.ValCode > 40000 ? 0 : obj.minVal, obj.maxVal));
        c->setShowSkala(layout ? layout->Stretch : true);
        if (layout) {
            c->setNoValue(layout->NoValue);
            c->setNoHeadline(layout->NoHeadline);
        }
        if (hasDescr) c->setTopText(descr);
        control = c;
        break;
    }
    case u'D': {
        int kind = 1, vk = 5;
        double min = std::round(obj.minVal), max = std::round(obj.maxVal);
        char mode = 'H';
        const int vc = obj.ValCode;
        if (vc == 40 || (vc >= 40001 && vc <= 40049)) { min = 0; vk = 2; }
        else if (vc == 40050) { kind = 3; min = 0; max = 255; vk = 2; mode = 'Z'; }
        else if (vc == 40060) { kind = 3; min = 0; max = 100; vk = 2; mode = 'Z'; }
        else if (vc == 45 || vc == 40110) { kind = 3; min = 0; vk = 2; }
        auto* c = new DimmerPanel(canvas_, kind);
        ApplyLook(*c, layout, stored::clWhite);
        c->setMin(min);
        c->setMax(max);
        c->setSkala(ScaleStep(min, max));
        DimmerPanel::Setup s;
        s.vk = vk;
        s.nk = 0;
        s.mode = mode;
        s.devCode = obj.DevCode;
        s.timerDelay = 4;
        s.idxVal = obj.ObjIdx;
        s.objIdx = obj.ObjIdx;
        s.valColor = layout ? layout->BarColor : stored::clBlue;
        c->setup(s);
        c->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        c->setShowSkala(mode == 'Z' ? false : (layout ? layout->Stretch : true));
        if (layout) {
            c->setNoValue(layout->NoValue);
            c->setNoHeadline(layout->NoHeadline);
        }
        if (hasDescr) c->setTopText(descr);
        control = c;
        break;
    }
    case u'X': {
        if (obj.DevCode == DevCode::Fht) {
            auto* c = new FhtThermostatPanel(canvas_);
            ApplyLook(*c, layout, stored::clWhite);
            c->setup({obj.ObjIdx & 0xFFFF});
            if (hasDescr) c->setTopText(descr);
            control = c;
        } else {
            auto* c = new RoomThermostatPanel(canvas_);
            ApplyLook(*c, layout, stored::clWhite);
            RoomThermostatPanel::Setup s;
            s.devCode = obj.DevCode;
            s.valColor = layout ? layout->BarColor : stored::clBlue;
            const bool noHumidity = DevCode::isEnOceanRoomController(obj.DevCode);
            s.noValue = noHumidity ? true : (layout ? layout->NoValue : false);
            s.showHumidity = noHumidity ? false : (layout ? layout->Stretch : true);
            s.objIdx = obj.ObjIdx;
            c->setup(s);
            if (hasDescr) c->setTopText(descr);
            control = c;
        }
        break;
    }
    case u'J': {
        auto* c = new ShutterPanel(canvas_);
        ApplyLook(*c, layout, stored::clWhite, 1);
        ShutterPanel::Setup s;
        s.window = 0;
        s.valColor = layout ? layout->BarColor : stored::clBlue;
        if (layout) {
            s.noValue = layout->NoValue;
            s.noHeadline = layout->NoHeadline;
        }
        if (hasDescr) c->setTopText(descr);
        setupPlaced = [c, s] { c->setup(s); };
        control = c;
        break;
    }
    default:
        return;
    }
    control->setObjectName(QStringLiteral("Obj_") + obj.ObjNam);
    control->setProperty("objListPos", obj.ObjIdx);
    control->setVisible(!obj.Unvisible);
    if (hints && letter != u'B') control->setToolTip(descr);
    control->setGeometry(place.Left, place.Top, place.Width, place.Height);
    controls_[obj.ObjIdx] = control;
    wireInput(control, letter, obj, layout);
    if (setupPlaced) setupPlaced();
    if (letter == u'Q') {
        auto* c = static_cast<ObjectStatePanel*>(control);
        // the inner picture or field takes the right button for the object menu too
        for (QWidget* inner : {static_cast<QWidget*>(c->image()), static_cast<QWidget*>(c->field())}) {
            if (!inner) continue;
            inner->setProperty("objListPos", obj.ObjIdx);
            inner->installEventFilter(this);
        }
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

} // namespace lumara
