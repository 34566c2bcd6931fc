/*
 * Edits how an object appears in the views: its representations in VisuForm, its placements in
 * Plan and the pictures of its states. The controls hold one representation at a time;
 * ShowVisuForm() fills them and StoreVisuForm() writes them back, with oldDisplayIndex_ telling
 * whose values they are. So a change of the list row must store before it shows. Forms and
 * placements change in the object at once, while pictures chosen for single states reach the
 * object's own TypInfoB only with apply(). noClickChange_ marks changes made by the page itself,
 * and load() must come before the page is used.
 */
#include "config/objedit/VisuPage.h"

#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectTypeFacts.h"
#include "config/model/TypeTables.h"
#include "config/model/UserTypes.h"
#include "config/viewedit/DialogHooks.h"
#include "config/viewedit/GetBitmapF.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/ImageWidget.h"
#include "controls/ModalRun.h"
#include "controls/StoredColor.h"
#include "controls/viewrules/ControlKindFacts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// One set of hooks for all pages, made on first use. A hook may be empty, so the click handlers
// test it before calling it.
VisuPageServices& services() {
    static VisuPageServices s;
    return s;
}

// A button's id is its place in texts, and these ids are what the representation stores. A new
// choice therefore goes at the end, or stored numbers change their meaning. texts needs at least
// one entry, because the first button is checked at the start.
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& texts) {
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        layout->addWidget(b);
        group->addButton(b, i);
    }
    group->button(0)->setChecked(true);
    return group;
}

// A stored number that has no button, say 7 in a group of three, falls back to the first choice.
void check(QButtonGroup* group, int id) {
    if (QAbstractButton* b = group->button(id)) b->setChecked(true);
    else group->button(0)->setChecked(true);
}

QString noEntry() { return u"Kein Eintrag ausgewählt"_s; }

} // namespace

void SetVisuPageServices(VisuPageServices s) { services() = std::move(s); }

TVisuPage::TVisuPage(ProjectModel& m, const PPSObj& object, QWidget* parent)
    : QWidget(parent), model_(m), obj_(object) {
    auto* grid = new QGridLayout(this);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(u"Darstellung"_s, this), 0, 0);
    DisplayLB = new QListWidget(this);
    lists->addWidget(DisplayLB, 1, 0);
    auto* visuButtons = new QHBoxLayout;
    auto* newVisu = new QPushButton(u"&Neu"_s, this);
    newVisu->setObjectName(u"NewVisuBT"_s);
    auto* delVisu = new QPushButton(u"&Löschen"_s, this);
    delVisu->setAutoDefault(false); // Return never deletes
    delVisu->setObjectName(u"DelVisuBt"_s);
    visuButtons->addWidget(newVisu);
    visuButtons->addWidget(delVisu);
    lists->addLayout(visuButtons, 2, 0);
    lists->addWidget(new QLabel(u"Ansichten"_s, this), 0, 1);
    ViewLB = new QListWidget(this);
    ViewLB->setToolTip(u"Markieren Sie eine Ansicht durch Anklicken"_s);
    lists->addWidget(ViewLB, 1, 1);
    auto* viewButtons = new QHBoxLayout;
    auto* addView = new QPushButton(u"&Zufügen"_s, this);
    addView->setObjectName(u"AddViewBt"_s);
    auto* removeView = new QPushButton(u"&Entfernen"_s, this);
    removeView->setAutoDefault(false); // Return never deletes
    removeView->setObjectName(u"RemoveViewBt"_s);
    auto* connectView = new QPushButton(u"<->"_s, this);
    connectView->setObjectName(u"ConnectViewBt"_s);
    connectView->setToolTip(u"aktuelle Darstellungsform der markierten Ansicht zuordnen"_s);
    viewButtons->addWidget(addView);
    viewButtons->addWidget(removeView);
    viewButtons->addWidget(connectView);
    lists->addLayout(viewButtons, 2, 1);
    // The view chooser is part of the page, not a dialog; AddViewBtClick() shows it, and
    // SelectViewBtClick() or its cancel button hides it.
    SelectViewPn = new QGroupBox(u"Ansicht auswählen"_s, this);
    auto* chooser = new QVBoxLayout(SelectViewPn);
    SelectViewLB = new QListWidget(SelectViewPn);
    chooser->addWidget(SelectViewLB);
    auto* chooserButtons = new QHBoxLayout;
    auto* cancelChoice = new QPushButton(u"Abbrechen"_s, SelectViewPn);
    auto* choose = new QPushButton(u"Auswählen"_s, SelectViewPn);
    choose->setObjectName(u"SelectViewBt"_s);
    chooserButtons->addWidget(cancelChoice);
    chooserButtons->addWidget(choose);
    chooser->addLayout(chooserButtons);
    SelectViewPn->hide();
    lists->addWidget(SelectViewPn, 0, 2, 3, 1);
    grid->addLayout(lists, 0, 0, 1, 2);

    auto* options = new QHBoxLayout;
    DisableInputCB = new QCheckBox(u"Keine Eingabe"_s, this);
    VisuDefBt = new QPushButton(u"Rahmendarstellung"_s, this);
    VisuDefBt->setObjectName(u"VisuDefBt"_s);
    options->addWidget(DisableInputCB);
    options->addStretch(1);
    options->addWidget(VisuDefBt);
    grid->addLayout(options, 1, 0, 1, 2);

    StringPn = new QWidget(this);
    StringPn->setToolTip(u"Formatierung des Ausgabefensters angeben"_s);
    auto* stringForm = new QFormLayout(StringPn);
    PanelRowsSE = new QSpinBox(StringPn);
    PanelCharsSE = new QSpinBox(StringPn);
    // setValue() cuts a number to the range, and StoreVisuForm() writes back what the edit holds:
    // 120 stored rows would become 99.
    PanelRowsSE->setRange(0, 99);
    PanelCharsSE->setRange(0, 999);
    stringForm->addRow(u"Anzahl Zeilen"_s, PanelRowsSE);
    stringForm->addRow(u"Zeichen je Zeile"_s, PanelCharsSE);
    grid->addWidget(StringPn, 2, 0, 1, 2);

    NumberPn = new QWidget(this);
    auto* numberGrid = new QGridLayout(NumberPn);
    auto* outBox = new QGroupBox(u"Ausgabe"_s, NumberPn);
    NumOutRB = radioGroup(outBox, {u"Zahlenfenster"_s, u"Balken"_s, u"Schieberegler"_s, u"Schieberegler mit Tasten"_s});
    // The choice that decides how a number object (a dimmer too) looks in the view.
    auto* outHint = new QLabel(u"Legt fest, wie das Objekt in der Ansicht erscheint: ein Balken zeigt den Wert "
                               u"nur an, ein Schieberegler stellt ihn auch ein."_s,
                               outBox);
    outHint->setObjectName(u"NumOutHintLb"_s);
    outHint->setWordWrap(true);
    if (outBox->layout()) outBox->layout()->addWidget(outHint);
    outBox->setToolTip(outHint->text());
    GaugeDirBox = new QGroupBox(u"Ausrichtung"_s, NumberPn);
    GaugeDirRG = radioGroup(GaugeDirBox, {u"Horizontal"_s, u"Vertikal"_s});
    NumValBox = new QGroupBox(u"Wert"_s, NumberPn);
    NumValRB = radioGroup(NumValBox, {u"Keine Anzeige"_s, u"Wert"_s, u"Prozent"_s});
    auto* range = new QFormLayout;
    MinValSE = new QSpinBox(NumberPn);
    MaxValSE = new QSpinBox(NumberPn);
    BarColorSwitchValSE = new QSpinBox(NumberPn);
    for (QSpinBox* s : {MinValSE, MaxValSE, BarColorSwitchValSE})
        s->setRange(-1000000, 1000000000);
    // The range rule acts on a finished entry, not on each digit typed.
    MinValSE->setKeyboardTracking(false);
    MaxValSE->setKeyboardTracking(false);
    MinValLb = new QLabel(u"von"_s, NumberPn);
    MaxValLb = new QLabel(u"bis"_s, NumberPn);
    BarColorSwitchValLb = new QLabel(u"Farbwechsel bei"_s, NumberPn);
    range->addRow(MinValLb, MinValSE);
    range->addRow(MaxValLb, MaxValSE);
    range->addRow(BarColorSwitchValLb, BarColorSwitchValSE);
    BarColorLb = new QLabel(u"Balkenfarbe"_s, NumberPn);
    BarColorTextLb = new QLabel(u"niedriger Wert       hoher Wert"_s, NumberPn);
    auto* colours = new QHBoxLayout;
    BarColorLowPn = new QPushButton(NumberPn);
    BarColorLowPn->setObjectName(u"BarColorLowPn"_s);
    BarColorHighPn = new QPushButton(NumberPn);
    BarColorHighPn->setObjectName(u"BarColorHighPn"_s);
    for (QPushButton* b : {BarColorLowPn, BarColorHighPn}) {
        b->setFixedSize(40, 22);
        b->setAutoFillBackground(true);
        colours->addWidget(b);
    }
    colours->addStretch(1);
    range->addRow(BarColorLb, BarColorTextLb);
    range->addRow(QString(), colours);
    numberGrid->addWidget(outBox, 0, 0, 2, 1);
    numberGrid->addWidget(GaugeDirBox, 0, 1);
    numberGrid->addWidget(NumValBox, 1, 1);
    numberGrid->addLayout(range, 0, 2, 2, 1);
    grid->addWidget(NumberPn, 3, 0, 1, 2);

    UserValPn = new QWidget(this);
    auto* userGrid = new QGridLayout(UserValPn);
    auto* formBox = new QGroupBox(u"Anzeigeform"_s, UserValPn);
    formBox->setToolTip(u"Hier kann definiert werden was angezeigt werden soll wenn kein Bitmap hinterlegt ist"_s);
    OutputFormRG = radioGroup(formBox, {u"B&ild"_s, u"&Textrahmen"_s, u"&Objektrahmen"_s});
    BSInputBox = new QGroupBox(u"Eingabemodus"_s, UserValPn);
    BSInputRG = radioGroup(BSInputBox, {u"&Umschalten bei Mausklick"_s, u"&Wertemenü bei Mausklick"_s, u"Text"_s});
    userGrid->addWidget(formBox, 0, 0);
    userGrid->addWidget(BSInputBox, 1, 0);
    auto* imagePn = new QWidget(UserValPn);
    auto* imageGrid = new QGridLayout(imagePn);
    imageGrid->addWidget(new QLabel(u"Zustände"_s, imagePn), 0, 0);
    ObjZustBox = new QListWidget(imagePn);
    ObjZustBox->setObjectName(u"ObjZustBox"_s);
    imageGrid->addWidget(ObjZustBox, 1, 0, 3, 1);
    TypIm = new ImageWidget(imagePn);
    TypIm->setFixedSize(80, 80);
    imageGrid->addWidget(TypIm, 1, 1);
    BitmapFileLb = new QLabel(imagePn);
    BitmapFileLb->setFixedWidth(110);
    imageGrid->addWidget(BitmapFileLb, 2, 1);
    ZustBitBtn = new QPushButton(u"&Bildsymbol"_s, imagePn);
    ZustBitBtn->setObjectName(u"ZustBitBtn"_s);
    BitMapDelBtn = new QPushButton(u"&Entfernen"_s, imagePn);
    BitMapDelBtn->setAutoDefault(false); // Return never deletes
    BitMapDelBtn->setObjectName(u"BitMapDelBtn"_s);
    BitmapSizeCB = new QCheckBox(u"Bildgrösse &variabel"_s, imagePn);
    auto* getSym = new QPushButton(u"Bild&symbole des Objekts"_s, imagePn);
    getSym->setObjectName(u"GetSymBtn"_s);
    imageGrid->addWidget(ZustBitBtn, 1, 2);
    imageGrid->addWidget(BitMapDelBtn, 2, 2);
    imageGrid->addWidget(BitmapSizeCB, 3, 1);
    imageGrid->addWidget(getSym, 3, 2);
    userGrid->addWidget(imagePn, 0, 1, 2, 1);
    grid->addWidget(UserValPn, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    connect(DisplayLB, &QListWidget::currentRowChanged, this, [this] {
        if (!noClickChange_) DisplayLBClick();
    });
    connect(ViewLB, &QListWidget::itemClicked, this, [this] { ViewLBClick(); });
    connect(newVisu, &QPushButton::clicked, this, &TVisuPage::NewVisuBTClick);
    connect(delVisu, &QPushButton::clicked, this, &TVisuPage::DelVisuBtClick);
    connect(addView, &QPushButton::clicked, this, &TVisuPage::AddViewBtClick);
    connect(removeView, &QPushButton::clicked, this, &TVisuPage::RemoveViewBtClick);
    connect(connectView, &QPushButton::clicked, this, &TVisuPage::ConnectViewBtClick);
    connect(choose, &QPushButton::clicked, this, &TVisuPage::SelectViewBtClick);
    connect(SelectViewLB, &QListWidget::itemDoubleClicked, this, &TVisuPage::SelectViewBtClick);
    connect(cancelChoice, &QPushButton::clicked, this, [this] { SelectViewPn->hide(); });
    connect(VisuDefBt, &QPushButton::clicked, this, &TVisuPage::VisuDefBtClick);
    connect(ObjZustBox, &QListWidget::currentRowChanged, this, [this] { ObjZustBoxClick(); });
    connect(ZustBitBtn, &QPushButton::clicked, this, &TVisuPage::ZustBitBtnClick);
    connect(BitMapDelBtn, &QPushButton::clicked, this, &TVisuPage::BitMapDelBtnClick);
    connect(getSym, &QPushButton::clicked, this, &TVisuPage::GetSymBtnClick);
    connect(BitmapSizeCB, &QCheckBox::toggled, this, [this](bool on) { TypIm->setStretch(on); });
    // idClicked comes from clicks, not from check(), so filling the controls does not run this.
    connect(OutputFormRG, &QButtonGroup::idClicked, this, [this](int id) {
        // Input mode 2 is offered only with the text frame. When the frame changes, the hidden
        // button must not stay checked, or its number would be stored.
        BSInputRG->button(2)->setVisible(id == 1);
        if (id != 1 && BSInputRG->checkedId() == 2) check(BSInputRG, 0);
        const int n = selectedVisu();
        // The picture form (0) takes no defaults here; the text frame asks for those of P and the
        // object frame for those of Q.
        if (!noClickChange_ && n >= 0 && id != 0) {
            int w = 0, h = 0;
            SetVisuFormDefaults(model_, obj_, n, QString(), id == 1 ? u'P' : u'Q', false, w, h);
        }
        ArrangePanels();
    });
    connect(NumOutRB, &QButtonGroup::idClicked, this, &TVisuPage::NumOutRBClick);
    connect(BarColorLowPn, &QPushButton::clicked, this, [this] { BarColorPnClick(false); });
    connect(BarColorHighPn, &QPushButton::clicked, this, [this] { BarColorPnClick(true); });
    // The range edits stay apart: the upper one above the lower one.
    connect(MaxValSE, &QSpinBox::valueChanged, this, [this](int v) {
        // With 10 as the lower end, an entry of 5 becomes 11. Setting that value runs this slot
        // again, where the test no longer holds.
        if (!loadingRange_ && v <= MinValSE->value()) MaxValSE->setValue(MinValSE->value() + 1);
    });
    connect(MinValSE, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loadingRange_ && v >= MaxValSE->value()) MinValSE->setValue(MaxValSE->value() - 1);
    });
    DisplayLB->installEventFilter(this);
    ViewLB->installEventFilter(this);
}

// Delete does what the delete button under the focused list does, with the same checks and
// messages.
bool TVisuPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == DisplayLB || watched == ViewLB) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == DisplayLB) DelVisuBtClick();
        else RemoveViewBtClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Hides the controls of the number panel and shows those the output kind needs: a bar (1) all of
// them, the sliders (2 and 3) just the upper limit, the number window (0) none. It runs for a
// click and, with noClickChange_ set, from ArrangePanels(), where it must not write defaults into
// the form.
void TVisuPage::NumOutRBClick(int id) {
    for (QWidget* w : std::initializer_list<QWidget*>{GaugeDirBox, MinValSE, MinValLb, MaxValSE, MaxValLb, NumValBox,
                                                      BarColorLowPn, BarColorHighPn, BarColorLb, BarColorTextLb,
                                                      BarColorSwitchValSE, BarColorSwitchValLb})
        w->hide();
    VisuDefBt->show();
    if (id > 0) {
        MaxValSE->show();
        MaxValLb->show();
        if (DisplayLB->currentRow() < 0 && DisplayLB->count() > 0) {
            // Selected with signals blocked: DisplayLBClick() would load the form into the
            // controls and undo the choice just clicked. oldDisplayIndex_ then has to be set by
            // hand.
            const QSignalBlocker block(DisplayLB);
            DisplayLB->setCurrentRow(0);
            oldDisplayIndex_ = 0;
        }
    }
    if (id == 1)
        for (QWidget* w : std::initializer_list<QWidget*>{GaugeDirBox, NumValBox, MinValSE, MinValLb, BarColorSwitchValSE,
                                                          BarColorSwitchValLb, BarColorLowPn, BarColorHighPn, BarColorLb,
                                                          BarColorTextLb})
            w->show();
    const int n = selectedVisu();
    if (!noClickChange_ && n >= 0) {
        int w = 0, h = 0;
        SetVisuFormDefaults(model_, obj_, n, QString(), id == 0 ? u'P' : id == 1 ? u'G' : u'R', true, w, h);
        // Set after the defaults, so that the clicked kind stands even if they brought another.
        obj_->VisuForm[size_t(n)].OutKindNumIdx = id;
    }
    if (n >= 0) showBarColors(obj_->VisuForm[size_t(n)].BarColor, obj_->VisuForm[size_t(n)].BarColorHigh);
    // ArrangePanels() calls back here with noClickChange_ set, which ends the round.
    if (!noClickChange_) ArrangePanels();
}

// The two members are the values StoreVisuForm() writes; the buttons only show them. A colour set
// in the palette alone would be lost.
void TVisuPage::showBarColors(TColor low, TColor high) {
    barColorLow_ = low;
    barColorHigh_ = high;
    for (auto [panel, colour] : {std::pair{BarColorLowPn, low}, std::pair{BarColorHighPn, high}}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Button, StoredColorToQColor(colour));
        panel->setPalette(pal);
    }
}

void TVisuPage::BarColorPnClick(bool high) {
    if (!services().chooseColour) return;
    TColor colour = high ? barColorHigh_ : barColorLow_;
    // The hook changes the colour in place; a false result leaves both colours as they were. The
    // form gets the new colour with the next StoreVisuForm().
    if (!services().chooseColour(colour)) return;
    if (high) showBarColors(barColorLow_, colour);
    else showBarColors(colour, barColorHigh_);
}

bool TVisuPage::error(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    return false;
}

// A list row is taken as the index into VisuForm, which holds as long as each form has a name,
// since FillDisplayList() leaves nameless ones out. Gives -1 without an object, a selection or a
// matching form.
int TVisuPage::selectedVisu() const {
    const int row = DisplayLB->currentRow();
    return obj_ && row >= 0 && row < static_cast<int>(obj_->VisuForm.size()) ? row : -1;
}

// The letter of the control kind, read from the controls and not from the stored form. For a
// number object, output kind 1 gives G; kind 3 gives X on a heating display and D otherwise. A
// shutter panel is J whatever the buttons say.
QChar TVisuPage::CurrentVisuType() const {
    const TPSObj& o = *obj_;
    switch (o.ObjArt.unicode()) {
    case u'N':
        if (ObjectTypeHas(o.ObjTyp, TypeShutterPanel)) return u'J';
        switch (NumOutRB->checkedId()) {
        case 0: return u'P';
        case 1: return u'G';
        case 2: return u'R';
        default:
            return DevCode::isHeatingDisplay(o.DevCode) ? u'X' : u'D';
        }
    case u'S': return u'P';
    case u'U': return OutputFormRG->checkedId() == 0 ? u'I' : OutputFormRG->checkedId() == 1 ? u'P' : u'Q';
    default: return o.ObjArt;
    }
}

void TVisuPage::FillDisplayList() {
    // clear() moves the current row, which would run DisplayLBClick() and store the controls into
    // a form. The caller selects a row afterwards and sees that oldDisplayIndex_ fits it.
    const QSignalBlocker block(DisplayLB);
    DisplayLB->clear();
    for (const TVisuForm& v : obj_->VisuForm)
        if (!v.VisuName.isEmpty()) DisplayLB->addItem(v.VisuName);
}

// Fills the page from the object, which must be set. The picture text comes before fillStates(),
// which draws from it, and the states before ShowVisuForm(), which may replace that text by the
// form's own.
void TVisuPage::load() {
    TPSObj& o = *obj_;
    loaded_ = true;
    aktTypInfoB_ = o.TypInfoB;
    MaxValSE->setValue(2001);
    {
        const QSignalBlocker block(ViewLB);
        ViewLB->clear();
        for (const TPlan& p : o.Plan)
            ViewLB->addItem(p.Name);
    }
    // An object placed in a view needs a representation, so one named Standard is made here,
    // before the user changes anything.
    if (!o.Plan.empty() && o.VisuForm.empty()) {
        int w = 0, h = 0;
        SetVisuFormDefaults(model_, obj_, 0, u"Standard"_s, CurrentVisuType(), false, w, h);
    }
    FillDisplayList();
    fillStates();
    if (DisplayLB->count() > 0) {
        const QSignalBlocker block(DisplayLB);
        // Blocked and shown by hand: nothing has been edited yet, so DisplayLBClick() must not
        // store the controls first.
        DisplayLB->setCurrentRow(0);
        ShowVisuForm(0);
        oldDisplayIndex_ = 0;
    }
    ArrangePanels();
}

// visuIdx -1 means the first form, made if there is none; -2 means no form; 0 and up a list row.
// The result is false for -2 and when startPage is 1. The view is selected last, and ViewLBClick()
// then switches to the form that view names, so with both given the view decides.
bool TVisuPage::preselect(int visuIdx, int viewIdx, int startCode, int startPage) {
    const bool show = visuIdx != -2 && startPage != 1;
    if (show && visuIdx == -1) {
        if (obj_->VisuForm.empty()) {
            int w = 0, h = 0;
            SetVisuFormDefaults(model_, obj_, 0, u"Standard"_s, CurrentVisuType(), false, w, h);
            FillDisplayList();
        }
        visuIdx = 0;
    }
    if (visuIdx >= 0 && visuIdx < DisplayLB->count()) DisplayLB->setCurrentRow(visuIdx); // runs DisplayLBClick
    if (viewIdx >= 0 && viewIdx < ViewLB->count()) ViewLB->setCurrentRow(viewIdx);
    ViewLB->setEnabled(startCode == 0);
    ViewLBClick();
    return show;
}

// The first call loads the page; later ones only take over the object's picture text and states,
// so the list selection stays.
void TVisuPage::refresh() {
    if (!loaded_) {
        load();
        return;
    }
    aktTypInfoB_ = obj_->TypInfoB;
    fillStates();
    ArrangePanels();
}

void TVisuPage::fillStates() {
    // Blocked so that ObjZustBoxClick() runs once, at the end, and not during the refill. With no
    // states it still runs, to clear the old picture.
    const QSignalBlocker block(ObjZustBox);
    ObjZustBox->clear();
    ObjZustBox->addItems(StateNames(obj_->TypInfo));
    if (ObjZustBox->count() > 0) ObjZustBox->setCurrentRow(0);
    ObjZustBoxClick();
}

void TVisuPage::ShowVisuForm(int n) {
    if (n < 0 || n >= static_cast<int>(obj_->VisuForm.size())) return;
    const TVisuForm& v = obj_->VisuForm[size_t(n)];
    noClickChange_ = true;
    DisableInputCB->setChecked(v.NoInput);
    BitmapSizeCB->setChecked(v.Stretch);
    check(OutputFormRG, v.OutForm);
    BSInputRG->button(2)->setVisible(v.OutForm == 1);
    check(BSInputRG, v.ScreenInputKind);
    check(NumOutRB, v.OutKindNumIdx);
    check(GaugeDirRG, v.GgeDir);
    check(NumValRB, v.OutValIdx);
    PanelCharsSE->setValue(v.PanelChars);
    PanelRowsSE->setValue(v.PanelRows);
    BarColorSwitchValSE->setValue(v.BarColorSwitchVal);
    showBarColors(v.BarColor, v.BarColorHigh);
    loadRange();
    // A form with a picture text of its own replaces the text in use, so the state picture is
    // drawn again.
    if (obj_->ObjArt == u'U' && !v.TypInfoB.trimmed().isEmpty()) {
        aktTypInfoB_ = v.TypInfoB;
        ObjZustBoxClick();
    }
    noClickChange_ = false;
}

void TVisuPage::loadRange() {
    // Loaded as a pair: the rule that keeps the edits apart is for the user's entries.
    loadingRange_ = true;
    // The range belongs to the object, so its representations share it. The limits come before the
    // rounding, so that the result fits an int: 2.5e9 gives 1000000000. Without loadingRange_,
    // loading 500 to 900 over 0 to 100 would cut the lower end to 99, since it is set first.
    MinValSE->setValue(qRound(qBound(-1e6, obj_->minVal, 1e9)));
    MaxValSE->setValue(qRound(qBound(-1e6, obj_->maxVal, 1e9)));
    loadingRange_ = false;
}

// Writes the controls into form n, which must be the form they were filled from; otherwise one
// form's settings land in another. An index out of range, such as oldDisplayIndex_ at -1, stores
// nothing.
void TVisuPage::StoreVisuForm(int n) {
    if (n < 0 || n >= static_cast<int>(obj_->VisuForm.size())) return;
    TVisuForm& v = obj_->VisuForm[size_t(n)];
    const QChar storedType = v.VisuType;
    v.VisuType = CurrentVisuType();
    v.NoInput = DisableInputCB->isChecked();
    if (obj_->ObjArt == u'U') v.Stretch = BitmapSizeCB->isChecked();
    v.OutForm = OutputFormRG->checkedId();
    v.ScreenInputKind = BSInputRG->checkedId();
    v.OutKindNumIdx = NumOutRB->checkedId();
    v.OutValIdx = NumValRB->checkedId();
    v.GgeDir = GaugeDirRG->checkedId();
    v.PanelChars = PanelCharsSE->value();
    v.PanelRows = PanelRowsSE->value();
    v.BarColorSwitchVal = BarColorSwitchValSE->value();
    v.BarColor = barColorLow_;
    v.BarColorHigh = barColorHigh_;
    if (obj_->ObjArt != u'U') {
        obj_->minVal = MinValSE->value();
        obj_->maxVal = MaxValSE->value();
    }
    // A form that keeps its own picture text takes the one shown; another form drops it
    // only when the user chose that form (the pictures a placement gave stay).
    const ControlKindFacts* row = ControlKindFactsOf(v.VisuType);
    if (row && row->keepsPictureText) v.TypInfoB = aktTypInfoB_;
    else if (v.VisuType != storedType) v.TypInfoB.clear();
}

// Shows the panel for the object's kind: N numbers, except a shutter panel, S text, U and B
// pictures. B gets its panel even without a representation.
void TVisuPage::ArrangePanels() {
    const TPSObj& o = *obj_;
    const bool any = !o.VisuForm.empty();
    const bool number = o.ObjArt == u'N' && any && !ObjectTypeHas(o.ObjTyp, TypeShutterPanel);
    if (number) {
        // The old value is put back, not false, since a caller may have set the flag itself.
        const bool before = noClickChange_;
        noClickChange_ = true;
        NumOutRBClick(NumOutRB->checkedId());
        noClickChange_ = before;
    }
    NumberPn->setVisible(number);
    StringPn->setVisible(o.ObjArt == u'S' && any);
    UserValPn->setVisible(o.ObjArt == u'B' || (o.ObjArt == u'U' && any));
    VisuDefBt->setVisible(any);
}

void TVisuPage::DisplayLBClick() {
    const int n = DisplayLB->currentRow();
    if (n < 0) return;
    // Stored first: ShowVisuForm() overwrites the controls, and what the user set for the old form
    // would be gone.
    StoreVisuForm(oldDisplayIndex_);
    ShowVisuForm(n);
    oldDisplayIndex_ = n;
    ArrangePanels();
}

void TVisuPage::NewVisuBTClick() {
    QString name;
    if (model_.prompts().inputText(u"Eingang"_s, u"Darstellung"_s, name, 3, 32) && !name.trimmed().isEmpty()) {
        // The form on show is stored before the new one takes over the controls. The new one is
        // made with the same control kind, because CurrentVisuType() still reads the old form's
        // settings.
        StoreVisuForm(selectedVisu());
        int w = 0, h = 0;
        // One past the end: with two forms n is 2, and the code below counts on the new form
        // standing at that index.
        const int n = static_cast<int>(obj_->VisuForm.size());
        SetVisuFormDefaults(model_, obj_, n, name.trimmed(), CurrentVisuType(), false, w, h);
        FillDisplayList();
        const QSignalBlocker block(DisplayLB);
        DisplayLB->setCurrentRow(n);
        oldDisplayIndex_ = n;
        ShowVisuForm(n);
    }
    ArrangePanels();
}

void TVisuPage::DelVisuBtClick() {
    const int n = selectedVisu();
    if (n < 0) {
        error(noEntry());
        return;
    }
    obj_->VisuForm.erase(obj_->VisuForm.begin() + n);
    FillDisplayList();
    // The controls still show the deleted form. At -1 a later DisplayLBClick() cannot store them
    // into the form that moved up to its place.
    oldDisplayIndex_ = -1;
    if (DisplayLB->count() > 0) {
        const QSignalBlocker block(DisplayLB);
        // Deleting form 2 of 0 to 2 selects 1; deleting form 0 selects the one that moved up.
        DisplayLB->setCurrentRow(qMin(n, DisplayLB->count() - 1));
        oldDisplayIndex_ = DisplayLB->currentRow();
        ShowVisuForm(oldDisplayIndex_);
    }
    ArrangePanels();
}

// Clicking a view selects the form it is shown with. The link is by name: an empty name, or one no
// form has, leaves the selection alone, and of equal names the first one counts.
void TVisuPage::ViewLBClick() {
    const int row = ViewLB->currentRow();
    if (row < 0 || row >= static_cast<int>(obj_->Plan.size())) return;
    const QString name = obj_->Plan[size_t(row)].VisuName;
    if (name.isEmpty()) return;
    const auto found = DisplayLB->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) DisplayLB->setCurrentItem(found.first()); // runs DisplayLBClick
}

void TVisuPage::AddViewBtClick() {
    if (model_.ViewList.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Warning, u"Keine Ansichten vorhanden - erstellen Sie zuerst Ansichten"_s);
        return;
    }
    SelectViewLB->clear();
    SelectViewLB->addItems(model_.ViewList.texts());
    SelectViewPn->show();
}

QSize TVisuPage::defaultPlacementSize(int width, int height, bool createdNow) const {
    // A picture element has no default size of its kind: it is sized like the others.
    if (createdNow && width > 0 && height > 0) return {width, height};
    const QFontMetrics fm(font());
    // For a text 80 pixels wide and a font 16 high this gives 112 by 48.
    return {fm.horizontalAdvance(obj_->ObjDescr) + 2 * fm.height(), 3 * fm.height()};
}

void TVisuPage::SelectViewBtClick() {
    const QListWidgetItem* item = SelectViewLB->currentItem();
    if (!item) {
        error(noEntry());
        return;
    }
    // These stay 0 if a form exists already; defaultPlacementSize() then measures the object's
    // text.
    int w = 0, h = 0;
    bool created = false;
    if (obj_->VisuForm.empty()) {
        SetVisuFormDefaults(model_, obj_, 0, u"Standard"_s, CurrentVisuType(), false, w, h);
        created = true;
        FillDisplayList();
        const QSignalBlocker block(DisplayLB);
        DisplayLB->setCurrentRow(0);
        oldDisplayIndex_ = 0;
        ShowVisuForm(0);
    }
    const QString view = item->text();
    if (ViewLB->findItems(view, Qt::MatchExactly).isEmpty()) {
        TPlan p;
        p.Name = view;
        const int n = selectedVisu();
        p.VisuName = n >= 0 ? obj_->VisuForm[size_t(n)].VisuName : QString();
        const QSize size = defaultPlacementSize(w, h, created);
        p.Width = size.width();
        p.Height = size.height();
        // Beside the objects already there, not on top of one of them.
        const QPoint spot = FreeViewSpot(model_, view, size, obj_.get());
        p.Left = spot.x();
        p.Top = spot.y();
        // Plan and ViewLB grow together, because a row in the list is used as the index into Plan.
        obj_->Plan.push_back(p);
        ViewLB->addItem(view);
    }
    ArrangePanels();
    SelectViewPn->hide();
}

void TVisuPage::RemoveViewBtClick() {
    const int row = ViewLB->currentRow();
    if (row < 0 || row >= static_cast<int>(obj_->Plan.size())) {
        error(noEntry());
        return;
    }
    obj_->Plan.erase(obj_->Plan.begin() + row);
    delete ViewLB->takeItem(row);
}

void TVisuPage::ConnectViewBtClick() {
    const int row = ViewLB->currentRow();
    const int n = selectedVisu();
    if (row < 0 || row >= static_cast<int>(obj_->Plan.size()) || n < 0) {
        error(u"Darstellungsform und Ansicht müssen zur Zuordnung ausgewählt sein"_s);
        return;
    }
    // The placement keeps the name, not the index, so deleting another form does not shift the
    // link.
    obj_->Plan[size_t(row)].VisuName = obj_->VisuForm[size_t(n)].VisuName;
    model_.prompts().showMessage(MessageKind::Information,
                                 obj_->VisuForm[size_t(n)].VisuName + u"-><-"_s + obj_->Plan[size_t(row)].Name);
}

void TVisuPage::VisuDefBtClick() {
    const int n = selectedVisu();
    if (n < 0) {
        error(u"Keine Visualsierungsdarstellung ausgewählt"_s);
        return;
    }
    // Stored first, so that the dialog starts from what the controls show. The reference taken
    // next points into VisuForm, which must not grow or shrink until the dialog's result is
    // assigned.
    StoreVisuForm(n);
    TVisuForm& v = obj_->VisuForm[size_t(n)];
    QChar letter = CurrentVisuType();
    const ControlKindFacts* row = ControlKindFactsOf(letter);
    int kind = row ? FrameKindOf(*row, obj_->DevCode) : -1;
    // No frame kind for this letter: the dialog starts with kind 0 and no default size. In the
    // other branch row is not null, because a missing row gives -1.
    if (kind < 0) {
        kind = 0;
        letter = QChar();
    } else if (row->valueForm) {
        v.OutValIdx = NumValRB->checkedId();
        v.NoValue = v.OutValIdx == 0;
    }
    const ElementKindDefault* d = letter.isNull() ? nullptr : model_.ElementKindDefaults.of(letter);
    FrameFontHook font = services().chooseFont ? services().chooseFont : PlatformFontDialog(this);
    // Without a hook, fonts come from the platform's dialog, while the colour choice reports false
    // and changes nothing.
    FrameDefaultsDialog dialog(model_.ElementKindDefaults, services().chooseColour ? services().chooseColour
                                                                                    : FrameColourHook([](TColor&) { return false; }),
                               font, this);
    FrameDefaultsDialog::Representation r;
    r.kind = kind;
    r.width = d ? d->Width : 0;
    r.height = d ? d->Height : 0;
    const int view = ViewLB->currentRow();
    const bool withPlan = view >= 0 && view < static_cast<int>(obj_->Plan.size());
    if (withPlan) {
        const TPlan& p = obj_->Plan[size_t(view)];
        // The placement's size wins over the default of the kind if it is above 10, each side on
        // its own: 200 by 8 gives width 200 and the default height.
        if (p.Width > 10) r.width = p.Width;
        if (p.Height > 10) r.height = p.Height;
    }
    dialog.kindBox()->hide();
    r.form = v;
    r.objDescr = obj_->ObjDescr;
    r.typInfo = obj_->TypInfo;
    r.typInfoB = obj_->TypInfoB;
    dialog.editRepresentation(r, withPlan);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    v = dialog.representation();
    // The low colour and the value choice go back into the controls, or the next StoreVisuForm()
    // would write the old ones over the dialog's result.
    showBarColors(v.BarColor, barColorHigh_);
    check(NumValRB, v.OutValIdx);
    if (withPlan) {
        obj_->Plan[size_t(view)].Width = dialog.objectSize().width();
        obj_->Plan[size_t(view)].Height = dialog.objectSize().height();
    }
}

// Everything is reset first, so each early return leaves an empty picture and a disabled delete
// button.
void TVisuPage::ObjZustBoxClick() {
    BitmapFileLb->clear();
    TypIm->setPicture(QImage());
    BitMapDelBtn->setEnabled(false);
    const int n = ObjZustBox->currentRow();
    ZustBitBtn->setEnabled(n >= 0);
    if (n < 0 || aktTypInfoB_.isEmpty()) return;
    // States count from 1 in the picture text, rows from 0: row 0 is picture 1.
    const QString pictureRef = StatePicture(aktTypInfoB_, n + 1);
    if (pictureRef.isEmpty()) return;
    LoadImage(pictureRef, *TypIm, model_.EinstData.SysLibBMP);
    TypIm->setStretch(BitmapSizeCB->isChecked());
    BitMapDelBtn->setEnabled(true);
    if (pictureRef.contains(u'.'))
        BitmapFileLb->setText(BitmapFileLb->fontMetrics().elidedText(pictureRef.mid(1), Qt::ElideMiddle, BitmapFileLb->width()));
}

void TVisuPage::ZustBitBtnClick() {
    const int n = ObjZustBox->currentRow();
    if (n < 0 || !services().choosePicture) return;
    QString pictureRef = StatePicture(aktTypInfoB_, n + 1);
    const QString before = pictureRef;
    // A choice that changes nothing must not set picturesChosen_, or apply() would replace the
    // object's picture text.
    if (!services().choosePicture(pictureRef) || pictureRef.isEmpty() || pictureRef == before) return;
    SetObjectStatePicture(aktTypInfoB_, n + 1, pictureRef);
    picturesChosen_ = true;
    ObjZustBoxClick();
}

void TVisuPage::BitMapDelBtnClick() {
    const int n = ObjZustBox->currentRow();
    if (n < 0) {
        error(noEntry());
        return;
    }
    RemoveObjectStatePicture(aktTypInfoB_, n + 1);
    picturesChosen_ = true;
    ObjZustBoxClick();
}

void TVisuPage::GetSymBtnClick() {
    if (obj_->VisuForm.size() > 1 &&
        model_.prompts().showMessage(MessageKind::Warning,
                                     u"Bei der Auswahl eines neuen Bildsymbols werden die Darstellungen für alle "
                                     u"Ansichten und je nach Symbol auch der Objektyp verändert.\rWollen Sie "
                                     u"trotzdem fortfahren?"_s,
                                     MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    TGetBitmapF chooser(model_, services().choosePicture, model_.EinstData.SysLibBMP, this);
    // The chooser gets O;name;text, but its answer is compared with name;text, without the leading
    // O.
    chooser.setAktTypInfoB(aktTypInfoB_.isEmpty() ? QString() : u"O;"_s + obj_->ObjNam + u';' + aktTypInfoB_);
    chooser.SetType(10000, 0);
    chooser.setWindowTitle(u"Objektdarstellung für %1 auswählen"_s.arg(obj_->ObjNam));
    // OK on the preselected "Aktuell" entry chose nothing: the object stays as it is.
    const QString current = aktTypInfoB_.isEmpty() ? QString() : obj_->ObjNam + u';' + aktTypInfoB_;
    if (ExecModal(chooser) != QDialog::Accepted || chooser.aktTypInfoB().isEmpty() ||
        chooser.aktTypInfoB() == current)
        return;
    TPSObj& o = *obj_;
    // This choice goes to the object at once. Each step needs the one before: the first field of
    // TypInfoB finds the TypInfo, and the first field of that is the new type.
    o.TypInfoB = SepFieldRest(chooser.aktTypInfoB());
    if (!o.TypInfoB.isEmpty()) o.TypInfo = TypInfoFromTypList(model_, GetSepField(1, o.TypInfoB));
    if (!o.TypInfo.isEmpty()) o.ObjTyp = GetSepField(1, o.TypInfo);
    aktTypInfoB_ = o.TypInfoB;
    picturesChosen_ = true;
    fillStates();
    // Sent last, when object and page agree, since a receiver may read either.
    emit objectTypeChanged();
}

void TVisuPage::apply() {
    // The other forms were stored when their rows were left, so just the selected one remains.
    // With no row selected, as on a page never loaded, nothing is stored.
    StoreVisuForm(selectedVisu());
    // The object takes the state pictures the user chose here; the ones a representation
    // shows are its own.
    if (obj_->ObjArt == u'U' && picturesChosen_) obj_->TypInfoB = aktTypInfoB_;
}

} // namespace quintor
