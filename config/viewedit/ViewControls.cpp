#include "config/viewedit/ViewControls.h"

#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "config/model/SharedHelpers.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/ColorLightPanel.h"
#include "controls/DimmerPanel.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"
#include "controls/pictures/PictureLoader.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSlider>

namespace quintor {

namespace {

constexpr const char* kObjIdxProperty = "objIdx";

FontSpec SpecOf(const TFontInfo& f) {
    FontSpec s;
    if (!f.Name.isEmpty()) s.name = f.Name;
    if (f.Size > 0) s.size = f.Size;
    s.color = f.Color;
    s.style = f.StyleByte;
    return s;
}

void ApplyPanel(PanelBase* p, const TVisuForm& r) {
    p->setColor(r.Panel.Color);
    p->setBevelInner(BevelFromIndex(r.Panel.BevelInnerIdx));
    p->setBevelOuter(BevelFromIndex(r.Panel.BevelOuterIdx));
    p->setBevelWidth(r.Panel.BevelWidth);
    p->setBorderWidth(r.Panel.BorderWidth);
    p->setBorder(r.Panel.Border);
    p->setHeadFont(SpecOf(r.FontHead));
    p->setValueFont(SpecOf(r.FontVal));
}

// The head text and hint of the panel-based controls (step 5).
void HeadText(QWidget* w, const TPSObj& obj, const std::function<void(const QString&)>& set) {
    if (obj.ObjDescr.trimmed().isEmpty()) return;
    set(obj.ObjDescr);
    w->setToolTip(obj.ObjNam);
}

// The look of a slider or dimmer; its setup's common part goes into `setup`.
void SetupSlider(SliderPanel* s, SliderPanel::Setup& setup, const TPSObj& obj, const TVisuForm& r) {
    ApplyPanel(s, r);
    HeadText(s, obj, [s](const QString& t) { s->setTopText(t); });
    s->setNoHeadline(r.NoHeadline);
    s->setNoValue(r.NoValue);
    setup.idxVal = obj.ObjIdx;
    setup.objIdx = obj.ObjIdx;
    setup.timerDelay = 4;
    setup.valColor = r.BarColor;
    s->setShowSkala(r.Stretch);
    s->slider()->setEnabled(false);
}

} // namespace

void ViewPicture::setMarked(bool on, const QImage& marker) {
    if (on == marked_) return;
    marked_ = on;
    if (on) {
        memPicture_ = picture();
        setPicture(marker.isNull() ? QImage() : marker.scaled(size()));
    } else {
        setPicture(memPicture_);
    }
}

void LoadStatePicture(const TPSObj& obj, const TVisuForm& r, int stateIdx, ViewPicture& control,
                      const ViewBuildContext& ctx) {
    const QString text = !r.TypInfoB.isEmpty() ? r.TypInfoB : obj.TypInfoB;
    QString entry = GetKeyField(QString::number(stateIdx + 1) + u"B:"_qs, text);
    if (entry.size() > 1) entry.remove(0, 1);
    if (entry.contains(u'/') || entry.contains(u'\\')) {
        QString path = entry;
        path.replace(u'\\', u'/');
        entry = QFileInfo(path).fileName();
    }
    control.setVisible(!obj.Unvisible);
    QImage picture;
    const bool ok = !entry.trimmed().isEmpty() &&
                    LoadPicture(picture, ' ', entry, 0, kBlueKeyColour, ctx.bitmapDir) && !picture.isNull();
    control.setMissing(!ok);
    if (!ok) {
        if (ctx.programMessage) ctx.programMessage(QStringLiteral("Datei %1 nicht gefunden").arg(entry));
        // A red box the size of the representation (at least the placement's, never empty).
        const int w = std::max(r.Width, std::max(control.width(), 10));
        const int h = std::max(r.Height, std::max(control.height(), 10));
        picture = QImage(w, h, QImage::Format_RGB32);
        picture.fill(Qt::red);
    }
    control.setPicture(picture);
    if (!control.stretch()) control.resize(picture.size());
}

QWidget* BuildViewControl(TPSObj& obj, TVisuForm& r, const TPlan& plan, QWidget* parent,
                          const ViewBuildContext& ctx) {
    const QChar letter = ControlLetterOf(obj, r);
    r.VisuType = letter;
    const QRect bounds(plan.Left, plan.Top, plan.Width, plan.Height);
    bool visible = ctx.showInvisible || !obj.Unvisible;
    QWidget* w = nullptr;
    switch (letter.unicode()) {
    case u'P': {
        auto* t = new TextFrame(parent);
        t->setGeometry(bounds);
        ApplyPanel(t, r);
        t->setTopText(obj.ObjDescr);
        t->setToolTip(obj.ObjNam);
        t->setNoHeadline(r.NoHeadline);
        t->setRowLength(r.PanelChars);
        t->setRowCount(r.PanelRows);
        w = t;
        break;
    }
    case u'Q': {
        auto* o = new ObjectStatePanel(parent);
        o->setGeometry(bounds);
        ApplyPanel(o, r);
        o->setToolTip(obj.ObjNam);
        ObjectStatePanel::Setup s;
        s.objBez = obj.ObjDescr;
        s.typInfo = obj.TypInfo;
        s.typInfoB = obj.TypInfoB;
        s.bitmapDir = ctx.bitmapDir;
        s.valColor = r.BarColor;
        s.objIdx = obj.ObjIdx;
        s.mode = obj.TypInfoB.isEmpty() ? 2 : 1;
        o->setup(s);
        o->showValue(1);
        w = o;
        break;
    }
    case u'C': {
        auto* c = new ColorLightPanel(parent);
        c->setGeometry(bounds);
        ApplyPanel(c, r);
        visible = !obj.Unvisible;
        c->setMin(0);
        c->setMax(obj.DevCode == DevCode::ColourLamp ? 255 : 100);
        c->setToolTip(obj.ObjNam);
        ColorLightPanel::Setup s;
        s.idxVal = obj.ObjIdx;
        s.objIdx = obj.ObjIdx;
        s.timerDelay = 4;
        s.valColor = r.BarColor;
        c->setup(s);
        c->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        c->setShowSkala(r.Stretch);
        c->slider()->setEnabled(false);
        c->shape()->setEnabled(false);
        c->onButton()->setEnabled(false);
        c->offButton()->setEnabled(false);
        w = c;
        break;
    }
    case u'G': {
        if (!(obj.maxVal > obj.minVal)) obj.maxVal = obj.minVal + 1;
        auto* g = new BarGauge(parent);
        g->setGeometry(bounds);
        ApplyPanel(g, r);
        BarGauge::Setup s;
        HeadText(g, obj, [&s](const QString& t) { s.header = t; });
        s.noHeadline = r.NoHeadline;
        s.noValue = r.NoValue;
        s.kind = ' ';
        s.decimals = obj.Format;
        s.maxValue = RoundHalfEven(obj.maxVal);
        s.minValue = RoundHalfEven(obj.minVal);
        s.decimalSep = ctx.decimalSep;
        s.direction = r.GgeDir;
        s.barColor = r.BarColor;
        s.idxVal = obj.ObjIdx;
        if (!r.NoValue) s.kind = r.OutValIdx == 1 ? 'W' : r.OutValIdx == 2 ? 'P' : ' ';
        g->setup(s);
        w = g;
        break;
    }
    case u'R': {
        auto* s = new SliderPanel(parent);
        s->setGeometry(bounds);
        SliderPanel::Setup setup;
        SetupSlider(s, setup, obj, r);
        if (obj.ValCode == 40 || obj.ValCode > 40000) {
            s->setMin(0);
            s->setMax(RoundHalfEven(obj.maxVal));
            setup.vk = 2;
            setup.nk = 0;
        } else {
            s->setMin(RoundHalfEven(obj.minVal));
            s->setMax(RoundHalfEven(obj.maxVal));
            setup.vk = 5;
            setup.nk = 1;
        }
        s->setup(setup);
        w = s;
        break;
    }
    case u'D': {
        const int vc = obj.ValCode;
        int kind = 1, lo = RoundHalfEven(obj.minVal), hi = RoundHalfEven(obj.maxVal), vk = 5, nk = 1;
        if (vc == 40 || (vc >= 40001 && vc <= 40049)) lo = 0, vk = 2, nk = 0;
        else if (vc == 40050) lo = 0, hi = 255, vk = 2, nk = 0;
        else if (vc == 40060) lo = 0, hi = 100, vk = 2, nk = 0;
        else if (vc == 45 || vc == 40110) kind = 2, lo = 0, vk = 2, nk = 0;
        auto* d = new DimmerPanel(parent, kind);
        d->setGeometry(bounds);
        DimmerPanel::Setup setup;
        SetupSlider(d, setup, obj, r);
        d->setMin(lo);
        d->setMax(hi);
        setup.vk = vk;
        setup.nk = nk;
        d->setup(setup);
        d->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        d->onButton()->setEnabled(false);
        d->offButton()->setEnabled(false);
        w = d;
        break;
    }
    case u'X': {
        auto* t = new RoomThermostatPanel(parent);
        t->setGeometry(bounds);
        ApplyPanel(t, r);
        HeadText(t, obj, [t](const QString& s) { t->setTopText(s); });
        RoomThermostatPanel::Setup s;
        s.noHeadline = r.NoHeadline;
        s.noValue = r.NoValue;
        s.showHumidity = r.Stretch;
        s.valColor = r.BarColor;
        s.objIdx = obj.ObjIdx;
        t->setup(s);
        w = t;
        break;
    }
    case u'Y': {
        auto* t = new FhtThermostatPanel(parent);
        t->setGeometry(bounds);
        ApplyPanel(t, r);
        HeadText(t, obj, [t](const QString& s) { t->setTopText(s); });
        t->setup({obj.ObjIdx});
        w = t;
        break;
    }
    case u'J': {
        auto* j = new ShutterPanel(parent);
        j->setGeometry(bounds);
        ApplyPanel(j, r);
        HeadText(j, obj, [j](const QString& s) { j->setTopText(s); });
        ShutterPanel::Setup s;
        s.noHeadline = r.NoHeadline;
        s.noValue = r.NoValue;
        s.valColor = r.BarColor;
        j->setup(s);
        w = j;
        break;
    }
    case u'B': {
        auto* b = new ColorButton(parent);
        b->setGeometry(bounds);
        b->setText(obj.ObjDescr);
        if (r.Panel.Color == 0) r.Panel.Color = clBtnFace;
        b->setFaceColor(r.Panel.Color);
        b->setFont(SpecOf(r.FontHead).font());
        b->setFontColor(r.FontHead.Color);
        w = b;
        break;
    }
    default: {
        auto* p = new ViewPicture(parent);
        r.Left = plan.Left;
        r.Top = plan.Top;
        r.Width = plan.Width;
        r.Height = plan.Height;
        p->setGeometry(r.Left, r.Top, r.Width, r.Height);
        p->setToolTip(obj.ObjNam);
        p->setStretch(r.Stretch);
        LoadStatePicture(obj, r, 1, *p, ctx);
        visible = !obj.Unvisible;
        w = p;
        break;
    }
    }
    // Shown for placing only: no control of the view takes the keyboard focus.
    w->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : w->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    if (auto* b = dynamic_cast<QPushButton*>(w)) b->setAutoDefault(false);
    w->setProperty(kObjIdxProperty, obj.ObjIdx);
    w->setCursor(Qt::PointingHandCursor);
    w->setVisible(visible);
    r.VisuElement = w;
    return w;
}

int ViewControlObjIdx(const QWidget* w) {
    if (!w) return -1;
    const QVariant v = w->property(kObjIdxProperty);
    return v.isValid() ? v.toInt() : -1;
}

QWidget* ViewControlOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(kObjIdxProperty).isValid()) return w;
    return nullptr;
}

void MarkViewControl(QWidget* control, bool on, const QImage& marker) {
    if (auto* p = dynamic_cast<ViewPicture*>(control))
        p->setMarked(on, marker);
    else if (auto* b = dynamic_cast<ColorButton*>(control))
        b->setSelected(on);
    else if (auto* panel = dynamic_cast<PanelBase*>(control))
        panel->setSelected(on);
}

} // namespace quintor
