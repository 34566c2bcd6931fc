/*
 * Lets the user put together one statement that switches, sets or compares a single object. Init()
 * asks the offers functions what the object can do, shows the matching one of two panels and, for
 * an existing statement, fills in its parts. Choosing an action goes through chooseAction(), which
 * decides whether a duration or a value is also needed. On OK, accept() collects the entries with
 * form(), has the text built from them and keeps the window open if something is missing. The text
 * ends up in AktAnw and is empty unless the statement was complete.
 */
#include "config/macroedit/ObjActionF.h"

#include "config/model/ObjectOperations.h"
#include "controls/ClockInpE.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// Memo keys below 32 (other than the line break) and above 253 become blanks.
class MemoFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (t.size() == 1 && t[0] != u'\r' && t[0] != u'\n' &&
            (t[0].unicode() < 32 || t[0].unicode() > 253) && t[0].unicode() != 0) {
            static_cast<QPlainTextEdit*>(o->parent())->insertPlainText(u" "_s);
            return true;
        }
        return false;
    }
};
} // namespace

TObjActionF::TObjActionF(ProjectModel& m, QWidget* parent) : TimeNoticeDialog(parent), m_(m) {
    setWindowTitle(u"Anweisung erstellen"_s);
    auto* layout = new QVBoxLayout(this);

    Panel1 = new QWidget(this);
    auto* g = new QGridLayout(Panel1);
    ObjNamLb = new QLabel(Panel1);
    ObjNamLb->setObjectName(u"ObjNamLb"_s);
    g->addWidget(ObjNamLb, 0, 0);
    auto* aktionTxt = new QLabel(u"Aktion"_s, Panel1);
    g->addWidget(aktionTxt, 0, 1);
    AktionCB = new QComboBox(Panel1);
    AktionCB->setObjectName(u"AktionCB"_s);
    g->addWidget(AktionCB, 1, 1);
    AktionLb = new QLabel(Panel1);
    g->addWidget(AktionLb, 2, 0);
    NewValLb = new QLabel(Panel1);
    g->addWidget(NewValLb, 2, 1);
    DauerTxtLb = new QLabel(u"Zeitdauer"_s, Panel1);
    g->addWidget(DauerTxtLb, 0, 2);
    DauerEdt = new TClockInpE(Panel1);
    DauerEdt->setObjectName(u"DauerEdt"_s);
    // Field number 1 is one of the two for which initTimeField() shows the notice about a
    // corrected time.
    initTimeField(DauerEdt, 1, TClockInpE::kTimeVal);
    g->addWidget(DauerEdt, 1, 2);
    NewValCB = new QComboBox(Panel1);
    NewValCB->setObjectName(u"NewValCB"_s);
    g->addWidget(NewValCB, 1, 3);
    Memo = new QPlainTextEdit(Panel1);
    Memo->setObjectName(u"Memo"_s);
    Memo->viewport()->installEventFilter(new MemoFilter(Memo->viewport()));
    Memo->installEventFilter(new MemoFilter(Memo->viewport()));
    // Shares its grid place with NewValCB and reaches one row further down. Init() hides both and
    // shows the memo only for the memo kind, so the two do not overlap.
    g->addWidget(Memo, 1, 3, 2, 1);
    layout->addWidget(Panel1);

    Panel2 = new QWidget(this);
    auto* p2 = new QGridLayout(Panel2);
    ObjZNamLb = new QLabel(Panel2);
    p2->addWidget(ObjZNamLb, 1, 0);
    AktionLb2 = new QLabel(u"setzen auf"_s, Panel2);
    p2->addWidget(AktionLb2, 1, 1);
    NewZValCB = new QComboBox(Panel2);
    NewZValCB->setObjectName(u"NewZValCB"_s);
    NewZValCB->setMinimumWidth(160);
    p2->addWidget(NewZValCB, 1, 2);
    layout->addWidget(Panel2);

    addButtonsAndStatusLine(layout);

    connect(AktionCB, &QComboBox::activated, this, [this](int i) { chooseAction(i); });
    // Mirrors the chosen value into the sentence shown below the boxes. The duration handler
    // writes to the same label, which works because an action shows either the duration field or
    // the value list.
    connect(NewValCB, &QComboBox::currentTextChanged, NewValLb, &QLabel::setText);
    connect(DauerEdt, &QLineEdit::editingFinished, this, [this] {
        const QString d = statements::durationText(DauerEdt->text());
        NewValLb->setText(d.isEmpty() ? u"für"_s : u"für "_s + d);
    });
    setMinimumWidth(520);
}

// Sets the dialog up for obj and, if s is not empty, for changing that statement. Everything is
// cleared and hidden first, so that no entry from an earlier call can get into form(). The address
// of obj is kept for accept().
void TObjActionF::Init(TPSObj*, TPSObj& obj, const QString& nam, const QString& s) {
    obj_ = &obj;
    AktAnw.clear();
    // Kept in a member because accept() has to build the text from the same offer that the window
    // shows.
    offer_ = offers::actionOffer(m_, obj);
    ObjNamLb->setText(nam);
    ObjZNamLb->setText(nam);
    AktionCB->clear();
    AktionLb->clear();
    NewValLb->clear();
    DauerEdt->clear();
    Memo->clear();
    NewValCB->clear();
    NewZValCB->clear();
    NewZValCB->setEditable(false);
    NewZValCB->setValidator(nullptr);
    DauerTxtLb->hide();
    DauerEdt->hide();
    NewValCB->hide();
    Memo->hide();
    AktionCB->show();
    // These three kinds only set a value and use Panel2. Actions, memo and the empty offer use
    // Panel1.
    const bool panel2 = offer_.kind == offers::OfferKind::StateList ||
                        offer_.kind == offers::OfferKind::NumberList ||
                        offer_.kind == offers::OfferKind::FreeValue;
    Panel1->setVisible(!panel2);
    Panel2->setVisible(panel2);
    switch (offer_.kind) {
    case offers::OfferKind::Actions:
        AktionCB->addItems(offer_.actions);
        // Removes the first entry's automatic selection, so the user has to choose an action.
        AktionCB->setCurrentIndex(-1);
        break;
    case offers::OfferKind::StateList:
    case offers::OfferKind::NumberList:
        NewZValCB->addItems(offer_.values);
        NewZValCB->setCurrentIndex(-1);
        break;
    case offers::OfferKind::FreeValue:
        // The box must be editable before the validator is set, because the validator belongs to
        // its entry line. The pattern takes up to 12 digits and 6 decimals, such as "-12,5", and
        // also lets an empty entry through.
        NewZValCB->setEditable(true);
        NewZValCB->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u"-?[0-9]{0,12}([.,][0-9]{0,6})?"_s), NewZValCB));
        break;
    case offers::OfferKind::Memo:
        AktionCB->hide();
        AktionLb->setText(u" setzen auf"_s);
        Memo->show();
        break;
    case offers::OfferKind::Nothing:
        break;
    }
    if (s.isEmpty()) return;
    const offers::ObjStatement st = offers::parseObjStatement(obj, offer_, nam, s);
    if (panel2) {
        ObjZNamLb->setText(st.name);
        const int at = NewZValCB->findText(st.value);
        // A stored value missing from a fixed list leaves the box blank; only the free entry can
        // take it over as text.
        if (at >= 0)
            NewZValCB->setCurrentIndex(at);
        else if (NewZValCB->isEditable())
            NewZValCB->setEditText(st.value);
        return;
    }
    if (offer_.kind == offers::OfferKind::Memo) {
        Memo->setPlainText(st.memo.join(u'\n'));
        return;
    }
    AktionCB->setCurrentIndex(AktionCB->findText(st.action));
    // Setting the index in code does not raise activated, so the fields belonging to the action
    // have to be set up by hand. An action not found gives -1 and shows neither duration nor
    // value.
    chooseAction(AktionCB->currentIndex());
    if (!st.duration.isEmpty()) {
        // Has to follow chooseAction(), which resets the label. Setting the text does not raise
        // editingFinished either, so the label is composed here again.
        DauerEdt->setText(st.duration);
        const QString d = statements::durationText(st.duration);
        NewValLb->setText(d.isEmpty() ? u"für"_s : u"für "_s + d);
    }
    // A compared object or a drive state is chosen again (written with '_' for blanks).
    for (int i = 0; i < NewValCB->count(); ++i)
        if (MakeObjName(NewValCB->itemText(i)) == MakeObjName(st.value)) NewValCB->setCurrentIndex(i);
}

// Shows the entry that the action needs: a duration, a value list or nothing. The label AktionLb
// is more than display, since form() reads the action from it.
void TObjActionF::chooseAction(int index) {
    const QString action = index >= 0 ? AktionCB->itemText(index) : QString();
    AktionLb->setText(action);
    DauerTxtLb->hide();
    DauerEdt->hide();
    NewValCB->hide();
    // Emptying the box can send an empty text to NewValLb, so this has to happen before the label
    // gets its "für".
    NewValCB->clear();
    NewValLb->clear();
    if (!obj_) return;
    if (offers::actionTakesDuration(*obj_, action)) {
        NewValLb->setText(u"für"_s);
        DauerTxtLb->show();
        DauerEdt->show();
        // Init() can call this before the window is shown; the focus is moved only after a choice
        // in the open window.
        if (isVisible()) DauerEdt->setFocus();
        return;
    }
    const QStringList values = offers::actionValues(m_, *obj_, action);
    // A comparison shows its list even if there is nothing to compare with, so the user sees that
    // a value belongs there.
    if (!values.isEmpty() || action == u" gleich wie "_s) {
        NewValCB->addItems(values);
        NewValCB->setCurrentIndex(-1);
        NewValCB->show();
    }
}

// Gathers the entries of the visible panel. Hidden fields count as empty, so a leftover duration
// or value does not get into the statement.
offers::ObjStatement TObjActionF::form() const {
    offers::ObjStatement st;
    // isHidden() tells what Init() set, even while the dialog itself is not on screen; isVisible()
    // would be false then.
    const bool panel2 = !Panel2->isHidden();
    st.name = panel2 ? ObjZNamLb->text() : ObjNamLb->text();
    st.action = AktionLb->text();
    st.duration = DauerEdt->isHidden() ? QString() : DauerEdt->text();
    st.value =
        panel2 ? NewZValCB->currentText() : (NewValCB->isHidden() ? QString() : NewValCB->currentText());
    const QString memo = Memo->toPlainText();
    // Splitting an empty text would give one empty line, so the list is left empty instead.
    if (!memo.isEmpty()) st.memo = memo.split(u'\n');
    return st;
}

// Builds the statement and closes only if it is complete. An incomplete one is dropped; the window
// then stays open, or closes as cancelled if the user agrees in askCloseIncomplete().
void TObjActionF::accept() {
    if (!obj_) return QDialog::reject();
    bool incomplete = false;
    AktAnw = offers::objStatementText(*obj_, offer_, form(), &incomplete);
    if (incomplete) {
        // Cleared before the question, because answering Yes closes the window through
        // QDialog::reject(), which does not clear the text itself.
        AktAnw.clear();
        // Devices of kind 50 and above keep the window open without asking.
        if (obj_->HdwKind > 49) return;
        askCloseIncomplete(m_);
        return;
    }
    QDialog::accept();
}

} // namespace quintor
