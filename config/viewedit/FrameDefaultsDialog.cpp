/*
 * Edits the look of a display frame and shows the result on a real control placed inside the
 * dialog. The working state is demoPnl with posWidth_, posHeight_ and valueColour_; the setting
 * controls write to it and call changed(), which replaces the preview. showFrameKind() is the
 * turning point: it saves the kind on show through takeOverFrameKind(), loads the next one, fills
 * the controls and builds the preview, in that order. actDemoForm_ holds the kind on show, or -1
 * when there is none, and loading_ silences the handlers while code fills the controls.
 */
#include "config/viewedit/FrameDefaultsDialog.h"

#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/DimmerPanel.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ReturnButton.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"
#include "controls/viewrules/ControlKindFacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace quintor {

namespace {

FontSpec fontSpec(const TFontInfo& f) {
    FontSpec s;
    s.name = f.Name;
    s.size = f.Size;
    s.color = f.Color;
    s.style = f.StyleByte;
    return s;
}

// Whether the kind's defaults hold the setting.
bool keeps(int kind, unsigned setting) {
    return (CopiedDefaults(FrameKindLetter(kind)) & setting) != 0;
}

} // namespace

QChar FrameDefaultsDialog::KindLetter(int kind) {
    return FrameKindLetter(kind);
}

// defaults is held by reference and written in place, so it must outlive the dialog. Either hook
// may be empty; the buttons that need it then do nothing.
FrameDefaultsDialog::FrameDefaultsDialog(TElementKindDefaults& defaults, FrameColourHook chooseColour,
                                         FrameFontHook chooseFont, QWidget* parent)
    : QDialog(parent), defaults_(defaults), chooseColour_(std::move(chooseColour)), chooseFont_(std::move(chooseFont)) {
    setWindowTitle(QStringLiteral("Visualisierungsdarstellung"));
    setFixedSize(415, 460);
    settings_ = new QWidget(this);
    settings_->setGeometry(0, 0, 415, 250);
    kindBox_ = new QComboBox(settings_);
    kindBox_->addItems({QStringLiteral("Text/Zahlenrahmen"), QStringLiteral("Objektrahmen"),
                        QStringLiteral("Balkenrahmen"), QStringLiteral("Schieberegler"), QStringLiteral("Dimmer"),
                        QStringLiteral("Jalousie"), QStringLiteral("Knopf"), QStringLiteral("Raumthermostat"),
                        QStringLiteral("Heizkörperthermostat")});
    kindBox_->setCurrentIndex(-1);
    kindBox_->setGeometry(10, 8, 180, 24);
    auto* headFont = new QPushButton(QStringLiteral("Schriftart Header"), settings_);
    headFont->setGeometry(10, 40, 130, 24);
    headFontLb_ = new QLabel(settings_);
    headFontLb_->setGeometry(145, 40, 265, 24);
    auto* valueFont = new QPushButton(QStringLiteral("Schriftart Wert"), settings_);
    valueFont->setGeometry(10, 68, 130, 24);
    valueFontLb_ = new QLabel(settings_);
    valueFontLb_->setGeometry(145, 68, 265, 24);
    auto label = [this](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, settings_);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    label(QStringLiteral("Breite"), 200, 8, 45);
    width_ = new QSpinBox(settings_);
    width_->setRange(10, 900);
    width_->setGeometry(245, 8, 60, 24);
    label(QStringLiteral("Höhe"), 310, 8, 40);
    height_ = new QSpinBox(settings_);
    height_->setRange(10, 900);
    height_->setGeometry(350, 8, 60, 24);

    panelPn_ = new QWidget(settings_);
    panelPn_->setGeometry(0, 96, 415, 90);
    auto bevelBox = [this](int x, int y) {
        auto* b = new QComboBox(panelPn_);
        b->addItems({QStringLiteral("vertieft"), QStringLiteral("kein"), QStringLiteral("erhöht"),
                     QStringLiteral("leer")});
        b->setGeometry(x, y, 90, 24);
        return b;
    };
    (new QLabel(QStringLiteral("Rahmen innen"), panelPn_))->setGeometry(10, 0, 95, 22);
    bevelInner_ = bevelBox(105, 0);
    (new QLabel(QStringLiteral("Rahmen aussen"), panelPn_))->setGeometry(205, 0, 100, 22);
    bevelOuter_ = bevelBox(310, 0);
    (new QLabel(QStringLiteral("Rahmenbreite"), panelPn_))->setGeometry(10, 30, 95, 22);
    bevelWidth_ = new QSpinBox(panelPn_);
    bevelWidth_->setRange(0, 12);
    bevelWidth_->setGeometry(105, 30, 50, 24);
    (new QLabel(QStringLiteral("Randbreite"), panelPn_))->setGeometry(205, 30, 100, 22);
    borderWidth_ = new QSpinBox(panelPn_);
    borderWidth_->setRange(-2, 12);
    borderWidth_->setGeometry(310, 30, 50, 24);
    border_ = new QCheckBox(QStringLiteral("Umrandung"), panelPn_);
    border_->setGeometry(10, 60, 120, 24);
    panelColour_ = new QPushButton(QStringLiteral("Rahmenfarbe"), panelPn_);
    panelColour_->setGeometry(205, 60, 120, 24);
    buttonColour_ = new QPushButton(QStringLiteral("Farbe"), settings_);
    buttonColour_->setGeometry(10, 100, 120, 24);

    valueColourLb_ = label(QStringLiteral("Hintergrundfarbe Wert"), 10, 190, 150);
    valueColourBt_ = new QPushButton(settings_);
    valueColourBt_->setGeometry(165, 190, 40, 22);
    valueColourBt_->setAutoFillBackground(true);
    noHeadline_ = new QCheckBox(QStringLiteral("ohne Überschrift"), settings_);
    noHeadline_->setGeometry(215, 190, 190, 22);
    showValue_ = new QCheckBox(QStringLiteral("Wertanzeige"), settings_);
    showValue_->setGeometry(10, 218, 190, 22);
    showScale_ = new QCheckBox(QStringLiteral("Skala anzeigen"), settings_);
    showScale_->setGeometry(215, 218, 190, 22);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setGeometry(170, 425, 75, 26);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // The height left for the preview between the settings area and the OK button: 425 - 5 - 250 =
    // 170.
    demoAHeight_ = ok->y() - 5 - settings_->height();

    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    // activated reports picks by the user only. The setCurrentIndex() calls made in code do not
    // arrive here, which is why prepare() calls showFrameKind() itself.
    connect(kindBox_, &QComboBox::activated, this, [this](int i) {
        actFormIdx = i;
        showFrameKind(i);
    });
    connect(headFont, &QPushButton::clicked, this, [this] { clickHeadFont(); });
    connect(valueFont, &QPushButton::clicked, this, [this] { clickValueFont(); });
    connect(panelColour_, &QPushButton::clicked, this, [this] { clickPanelColour(); });
    connect(buttonColour_, &QPushButton::clicked, this, [this] { clickButtonColour(); });
    connect(valueColourBt_, &QPushButton::clicked, this, [this] { clickValueColour(); });
    // The pointer to member lets one handler serve several fields of demoPnl.Panel. valueChanged
    // also fires when code sets the value, hence the loading_ test; without it, filling the
    // controls would rebuild the preview at each changed field.
    auto onInt = [this](QSpinBox* box, int TPanelInfo::*field) {
        connect(box, &QSpinBox::valueChanged, this, [this, field](int v) {
            if (loading_) return;
            demoPnl.Panel.*field = v;
            changed();
        });
    };
    onInt(bevelWidth_, &TPanelInfo::BevelWidth);
    onInt(borderWidth_, &TPanelInfo::BorderWidth);
    auto onIndex = [this](QComboBox* box, int TPanelInfo::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, field](int v) {
            if (loading_) return;
            demoPnl.Panel.*field = v;
            changed();
        });
    };
    onIndex(bevelInner_, &TPanelInfo::BevelInnerIdx);
    onIndex(bevelOuter_, &TPanelInfo::BevelOuterIdx);
    connect(border_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        demoPnl.Panel.Border = on;
        changed();
    });
    connect(noHeadline_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        demoPnl.NoHeadline = on;
        changed();
    });
    connect(showValue_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        // The box says "show" while the field says "do not show", so the value is inverted.
        // OutValIdx moves along with it: switching on turns 0 into 1 but leaves a 2 alone, and
        // switching off sets it to 0.
        demoPnl.NoValue = !on;
        if (on && demoPnl.OutValIdx == 0) demoPnl.OutValIdx = 1;
        if (!on) demoPnl.OutValIdx = 0;
        changed();
    });
    connect(showScale_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        demoPnl.Stretch = on;
        changed();
    });
    connect(width_, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        posWidth_ = v;
        changed();
    });
    connect(height_, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        posHeight_ = v;
        changed();
    });
    centrePreview();
    // Return is OK wherever the focus is; the font and colour buttons take a click or Space.
    SetReturnButton(*this, ok);
}

// Copies the representation in, so the caller's own record is untouched until it reads
// representation() and objectSize() back. Call it before showing the dialog, since prepare() reads
// the mode and kind set here. Mode stays 2 from then on.
void FrameDefaultsDialog::editRepresentation(const Representation& r, bool withPlan) {
    mode = 2;
    actFormIdx = r.kind;
    objWidth = r.width;
    objHeight = r.height;
    demoPnl = r.form;
    actObjDescr = r.objDescr;
    actTypInfo = r.typInfo;
    actTypInfoB = r.typInfoB;
    initObjMode(withPlan);
}

void FrameDefaultsDialog::initObjMode(bool withPlan) {
    actDemoForm_ = -1;
    loading_ = true;
    width_->setValue(objWidth);
    height_->setValue(objHeight);
    loading_ = false;
    posWidth_ = width_->value();
    posHeight_ = height_->value();
    // Without withPlan the size can still be read but not changed. done() lifts the lock again.
    width_->setEnabled(withPlan);
    height_->setEnabled(withPlan);
}

void FrameDefaultsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prepare();
}

// Runs at each show. In mode 1 the kind box decides which kind is loaded, and a box still without
// a choice starts at entry 0; in mode 2 the box is hidden and actFormIdx comes from
// editRepresentation().
void FrameDefaultsDialog::prepare() {
    if (mode == 1) {
        if (kindBox_->currentIndex() < 0) kindBox_->setCurrentIndex(0);
        actFormIdx = kindBox_->currentIndex();
        actObjDescr = QStringLiteral("Objektbezeichnung");
    }
    kindBox_->setVisible(mode == 1);
    showFrameKind(actFormIdx);
    // The focus starts in the first field: the kind box, or the size, or the bevel.
    for (QWidget* first : {static_cast<QWidget*>(kindBox_), static_cast<QWidget*>(width_),
                           static_cast<QWidget*>(bevelInner_)})
        if (first->isVisibleTo(this) && first->isEnabled()) {
            first->setFocus();
            break;
        }
}

// Centres the preview in the free area. At 220 x 45 the top is (170 - 45) / 2 + 250 = 312 and the
// left is (415 - 220) / 2 = 97, both with the fraction dropped. Must run again after each change
// of size, before previewRect() is used.
void FrameDefaultsDialog::centrePreview() {
    posTop_ = (demoAHeight_ - posHeight_) / 2 + settings_->height();
    posLeft_ = (width() - posWidth_) / 2;
}

void FrameDefaultsDialog::fontLabels() {
    auto text = [](const TFontInfo& f) { return f.Name + QStringLiteral(" (") + QString::number(f.Size) + u')'; };
    headFontLb_->setText(text(demoPnl.FontHead));
    valueFontLb_->setText(text(demoPnl.FontVal));
}

// valueColour_ is what the preview and takeOverFrameKind() read, while representation() hands out
// demoPnl.BarColor. A new colour therefore has to reach both, as in clickValueColour().
void FrameDefaultsDialog::setValueColour(TColor c) {
    valueColour_ = c;
    QPalette pal = valueColourBt_->palette();
    pal.setColor(QPalette::Button, StoredColorToQColor(c));
    valueColourBt_->setPalette(pal);
}

// Fills the controls from the working state with the handlers silenced, so a half-filled page is
// neither written back nor previewed. Values outside a control's range are limited on display
// only: a bevel index of 7 shows as entry 3 while demoPnl keeps the 7.
void FrameDefaultsDialog::showSettings() {
    loading_ = true;
    bevelInner_->setCurrentIndex(std::clamp(demoPnl.Panel.BevelInnerIdx, 0, 3));
    bevelOuter_->setCurrentIndex(std::clamp(demoPnl.Panel.BevelOuterIdx, 0, 3));
    bevelWidth_->setValue(demoPnl.Panel.BevelWidth);
    borderWidth_->setValue(demoPnl.Panel.BorderWidth);
    border_->setChecked(demoPnl.Panel.Border);
    noHeadline_->setChecked(demoPnl.NoHeadline);
    showValue_->setChecked(!demoPnl.NoValue);
    showScale_->setChecked(demoPnl.Stretch);
    width_->setValue(posWidth_);
    height_->setValue(posHeight_);
    loading_ = false;
    setValueColour(demoPnl.BarColor);
    fontLabels();
}

void FrameDefaultsDialog::showFrameKind(int kind) {
    // Must come first: it saves from demoPnl and the check boxes, which the rest of this method
    // overwrites. In mode 1, changing the kind therefore stores the edits of the previous kind
    // without waiting for OK.
    takeOverFrameKind();
    // Back to a general layout. The texts need this because a kind may bring none of its own and
    // would otherwise show those of the kind before. A kind without facts stops below with this
    // layout and no preview.
    valueColourBt_->show();
    valueColourLb_->show();
    noHeadline_->show();
    showValue_->hide();
    showScale_->hide();
    panelPn_->show();
    buttonColour_->hide();
    showValue_->setText(QStringLiteral("Wertanzeige"));
    showScale_->setText(QStringLiteral("Skala anzeigen"));
    const ControlKindFacts* row = ControlKindFactsOf(KindLetter(kind));
    if (!row) return;
    const FramePage& page = row->framePage;
    valueColourBt_->setVisible(page.valueColor);
    valueColourLb_->setVisible(page.valueColor);
    noHeadline_->setVisible(page.headline);
    showValue_->setVisible(page.value);
    showScale_->setVisible(page.scale);
    panelPn_->setVisible(page.panel);
    // The single colour button stands in for the hidden panel group; both colour buttons set
    // demoPnl.Panel.Color.
    buttonColour_->setVisible(!page.panel);
    if (page.valueText) showValue_->setText(QString::fromUtf8(page.valueText));
    // Kinds that share a letter share one row of facts, so the radiator kind is told apart by its
    // number to get its own text.
    const char* scaleText = kind == row->radiatorFrameKind ? page.radiatorScaleText : page.scaleText;
    if (scaleText) showScale_->setText(QString::fromUtf8(scaleText));
    if (mode == 1) {
        const ElementKindDefault* d = defaults_.of(KindLetter(kind));
        if (d) {
            posWidth_ = d->Width;
            posHeight_ = d->Height;
            demoPnl.Panel = d->Panel;
            demoPnl.FontHead = d->FontHead;
            demoPnl.FontVal = d->FontVal;
            demoPnl.NoHeadline = d->NoHeadline;
            demoPnl.NoValue = d->NoValue;
            demoPnl.Stretch = d->Stretch;
            demoPnl.BarColor = d->BarColor;
        }
    } else {
        // The form itself is already in demoPnl from editRepresentation(); only the size is
        // fetched here.
        posWidth_ = objWidth;
        posHeight_ = objHeight;
    }
    // Before buildPreview(), because the preview reads valueColour_ and the check boxes, not just
    // demoPnl. actDemoForm_ must be set by then as well, since it tells buildPreview() which
    // control to make.
    showSettings();
    actDemoForm_ = kind;
    buildPreview();
    update();
}

// Closes the kind on show. In mode 1 its settings go into the defaults; in mode 2 demoPnl already
// is the result, so only the preview is removed. The final -1 makes a second call do nothing until
// a kind is shown again.
void FrameDefaultsDialog::takeOverFrameKind() {
    if (actDemoForm_ < 0) return;
    const int kind = actDemoForm_;
    if (mode == 1) {
        if (ElementKindDefault* d = defaults_.of(KindLetter(kind))) {
            d->Width = posWidth_;
            d->Height = posHeight_;
            d->FontHead = demoPnl.FontHead;
            if (!keeps(kind, DefaultsPanel)) {
                // A kind whose defaults hold no panel settings gives back just its colour; the
                // record's other panel fields and its value font stay as they were.
                d->Panel.Color = demoPnl.Panel.Color;
            } else {
                d->Panel = demoPnl.Panel;
                // A bevel width of 0 is stored as 1, also for the kinds whose preview does not
                // raise it.
                d->Panel.BevelWidth = std::max(d->Panel.BevelWidth, 1);
                d->FontVal = demoPnl.FontVal;
            }
            // The switches are taken from the check boxes, and each is written only if the kind's
            // defaults hold it, so a switch that does not apply cannot alter the record.
            if (keeps(kind, DefaultsHeadline)) d->NoHeadline = noHeadline_->isChecked();
            if (keeps(kind, DefaultsValue)) d->NoValue = !showValue_->isChecked();
            if (keeps(kind, DefaultsStretch)) d->Stretch = showScale_->isChecked();
            if (keeps(kind, DefaultsBarColor)) d->BarColor = valueColour_;
        }
    }
    delete preview_;
    preview_ = nullptr;
    actDemoForm_ = -1;
}

// With no kind on show there is nothing to rebuild; the handler has already stored the new value,
// and the next preview picks it up.
void FrameDefaultsDialog::changed() {
    if (actDemoForm_ < 0) return;
    rebuildPreview();
}

void FrameDefaultsDialog::rebuildPreview() {
    delete preview_;
    preview_ = nullptr;
    buildPreview();
}

// Makes the control for actDemoForm_ and hands it to preview_. The old preview must be gone by
// now, as the pointer is simply overwritten; rebuildPreview() and takeOverFrameKind() see to that.
// An unknown kind creates nothing.
void FrameDefaultsDialog::buildPreview() {
    const int kind = actDemoForm_;
    centrePreview();
    // Raises the width in demoPnl itself, not just in the preview, so in mode 2 the caller gets
    // the raised value too. It has to run before apply(), which passes the width on to the
    // control.
    auto atLeastOne = [this] { demoPnl.Panel.BevelWidth = std::max(demoPnl.Panel.BevelWidth, 1); };
    auto apply = [this](PanelBase* p) {
        p->setBevelInner(BevelFromIndex(demoPnl.Panel.BevelInnerIdx));
        p->setBevelOuter(BevelFromIndex(demoPnl.Panel.BevelOuterIdx));
        p->setBevelWidth(demoPnl.Panel.BevelWidth);
        p->setBorderWidth(demoPnl.Panel.BorderWidth);
        p->setBorder(demoPnl.Panel.Border);
        p->setColor(demoPnl.Panel.Color);
        p->setHeadFont(fontSpec(demoPnl.FontHead));
        p->setValueFont(fontSpec(demoPnl.FontVal));
    };
    QWidget* w = nullptr;
    switch (kind) {
    case 0: {
        auto* t = new TextFrame(this);
        apply(t);
        t->setTopText(actObjDescr);
        t->setNoHeadline(noHeadline_->isChecked());
        t->setBottomText(QStringLiteral("aus"));
        w = t;
        break;
    }
    case 1: {
        atLeastOne();
        auto* o = new ObjectStatePanel(this);
        apply(o);
        o->setGeometry(previewRect());
        ObjectStatePanel::Setup s;
        s.objBez = actObjDescr;
        s.valColor = valueColour_;
        // The object's own type texts are used only as a pair: if either is empty, both are
        // replaced by the sample light with its two states, so the texts always belong together.
        const bool own = mode == 2 && !actTypInfo.isEmpty() && !actTypInfoB.isEmpty();
        s.typInfo = own ? actTypInfo : QStringLiteral("Licht;1Z:aus;2Z:an");
        s.typInfoB = own ? actTypInfoB : QStringLiteral("Licht;1B:RUP_BulbSa;2B:RUP_BulbSe");
        s.mode = 1;
        o->setup(s);
        o->showValue(1);
        w = o;
        break;
    }
    case 2: {
        auto* g = new BarGauge(this);
        apply(g);
        BarGauge::Setup s;
        s.header = actObjDescr;
        s.kind = 'W';
        s.direction = 0;
        s.minValue = 0;
        s.maxValue = 100;
        s.barColor = valueColour_;
        s.noHeadline = noHeadline_->isChecked();
        s.noValue = !showValue_->isChecked();
        g->setGeometry(previewRect());
        g->setup(s);
        g->setValue(50);
        w = g;
        break;
    }
    case 3:
    case 4: {
        atLeastOne();
        // DimmerPanel derives from SliderPanel, so both kinds share the setup below and differ in
        // their handler, button texts and sample value.
        SliderPanel* s = kind == 3 ? new SliderPanel(this) : new DimmerPanel(this, 1);
        apply(s);
        if (kind == 4) {
            auto* d = static_cast<DimmerPanel*>(s);
            d->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
            // The preview is a working control, so it gets a handler that drops whatever is
            // reported; operating it changes nothing in the dialog.
            d->setDimmerHandler([](const DimmerReport&) {});
        } else {
            s->setValueHandler([](const SliderReport&) {});
        }
        s->setTopText(actObjDescr);
        // Reads the current setup back and changes one field, so that the values the control was
        // built with survive.
        SliderPanel::Setup setup = s->setup();
        setup.valColor = valueColour_;
        s->setup(setup);
        s->setMin(0);
        s->setMax(100);
        s->setSkala(5);
        s->setNoHeadline(noHeadline_->isChecked());
        s->setNoValue(!showValue_->isChecked());
        s->setShowSkala(showScale_->isChecked());
        s->setValue(kind == 3 ? 5 : 50);
        w = s;
        break;
    }
    case 5: {
        atLeastOne();
        auto* j = new ShutterPanel(this);
        apply(j);
        j->setTopText(actObjDescr);
        ShutterPanel::Setup s;
        s.valColor = valueColour_;
        s.noHeadline = noHeadline_->isChecked();
        s.noValue = !showValue_->isChecked();
        j->setup(s);
        j->setLevels(60, -1);
        w = j;
        break;
    }
    case 6: {
        // A button has no bevels or value text, so apply() is not used: it takes its face from the
        // panel colour, and its font and text colour from the header font.
        auto* b = new ColorButton(this);
        b->setText(actObjDescr);
        b->setFaceColor(demoPnl.Panel.Color);
        b->setFont(fontSpec(demoPnl.FontHead).font());
        b->setFontColor(demoPnl.FontHead.Color);
        b->setCursor(Qt::PointingHandCursor);
        w = b;
        break;
    }
    case 7:
    case 8: {
        atLeastOne();
        auto* r = new RoomThermostatPanel(this);
        apply(r);
        r->setTopText(actObjDescr);
        RoomThermostatPanel::Setup s;
        s.devCode = 10010;
        s.valColor = valueColour_;
        s.noHeadline = noHeadline_->isChecked();
        s.noValue = !showValue_->isChecked();
        s.showHumidity = showScale_->isChecked();
        r->setup(s);
        RoomThermostatValues values;
        values.setPoint = 22.5;
        values.actTemperature = 22.4;
        values.actHumidity = 39;
        r->setValues(values);
        w = r;
        break;
    }
    default: return;
    }
    // atLeastOne() may have turned 0 into 1, and the spin box has to follow. loading_ keeps this
    // from calling changed(), which would delete and rebuild the preview in the middle of building
    // it.
    if (bevelWidth_->value() != demoPnl.Panel.BevelWidth) {
        loading_ = true;
        bevelWidth_->setValue(demoPnl.Panel.BevelWidth);
        loading_ = false;
    }
    w->setGeometry(previewRect());
    // Keeps a large preview behind the settings and the OK button. At a height of 300 the top is
    // (170 - 300) / 2 + 250 = 185, inside the settings area, which would otherwise be covered.
    w->lower();
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    w->show();
    preview_ = w;
}

void FrameDefaultsDialog::clickPanelColour() {
    // The hook works on a copy, so a cancelled chooser leaves the setting and the preview as they
    // are. The other click methods do the same.
    TColor c = demoPnl.Panel.Color;
    if (!chooseColour_ || !chooseColour_(c)) return;
    demoPnl.Panel.Color = c;
    changed();
}

void FrameDefaultsDialog::clickButtonColour() { clickPanelColour(); }

void FrameDefaultsDialog::clickValueColour() {
    TColor c = demoPnl.BarColor;
    if (!chooseColour_ || !chooseColour_(c)) return;
    demoPnl.BarColor = c;
    setValueColour(c);
    changed();
}

void FrameDefaultsDialog::clickHeadFont() {
    TFontInfo f = demoPnl.FontHead;
    if (!chooseFont_ || !chooseFont_(f)) return;
    demoPnl.FontHead = f;
    fontLabels();
    changed();
}

void FrameDefaultsDialog::clickValueFont() {
    TFontInfo f = demoPnl.FontVal;
    if (!chooseFont_ || !chooseFont_(f)) return;
    demoPnl.FontVal = f;
    fontLabels();
    changed();
}

void FrameDefaultsDialog::pressOk() {
    // Before accept(), so that in mode 1 the defaults already hold the last kind's edits when the
    // caller regains control.
    takeOverFrameKind();
    if (mode == 2) {
        // Taken from the spin boxes, so the size handed back lies within 10 to 900: a width that
        // came in as 5 goes out as 10.
        objWidth = width_->value();
        objHeight = height_->value();
    }
    accept();
}

// Both accept() and reject() end here, so the clean-up also happens on Cancel or Escape. It lifts
// the size lock and drops the type texts of the object just edited; demoPnl and the object size
// stay, since the caller reads them after the dialog has closed.
void FrameDefaultsDialog::done(int result) {
    width_->setEnabled(true);
    height_->setEnabled(true);
    actTypInfo.clear();
    actTypInfoB.clear();
    QDialog::done(result);
}

} // namespace quintor
