/*
 * Lists the places where an object's name is used and, on request, asks whether the object may
 * still be deleted. RunRelObjF builds the dialog, hands it the callback that opens a macro, and
 * calls Init, which stores the request and runs the search before anything is shown. The search
 * fills the list and leaves its row count in AnzEintr, which doubles as the result: the delete
 * button overwrites it with -1, and RunRelObjF reads it once the dialog has closed. A double click
 * on a macro row opens that macro and then searches again, so list and count follow the edit.
 */
#include "config/objedit/RelObjF.h"

#include "config/model/ObjectReferences.h"
#include "controls/ModalRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
// Only macro rows carry these two roles; view rows and other uses hold nothing but their text.
constexpr int MacroLineRole = Qt::UserRole;
constexpr int MacroNameRole = Qt::UserRole + 1;
} // namespace

// The window flags give a title bar without a close button. The delete button starts hidden, and
// showEvent reveals it when the request calls for the question.
TRelObjF::TRelObjF(ProjectModel& m, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(m) {
    setWindowTitle(QStringLiteral("Objektbezüge"));
    setMinimumSize(520, 410);
    auto* column = new QVBoxLayout(this);
    HeadLab = new QLabel(this);
    HeadLab->setObjectName(QStringLiteral("HeadLab"));
    QFont bold = HeadLab->font();
    bold.setBold(true);
    HeadLab->setFont(bold);
    DelConfirmBt = new QPushButton(QStringLiteral("Löschen obwohl Bezüge vorhanden sind"), this);
    DelConfirmBt->setAutoDefault(false); // Return never deletes
    DelConfirmBt->setObjectName(QStringLiteral("DelConfirmBt"));
    DelConfirmBt->hide();
    RelObjLB = new QListWidget(this);
    RelObjLB->setObjectName(QStringLiteral("RelObjLB"));
    HintLab = new QLabel(QStringLiteral("Durch Doppelklick auf eine Zeile kann das Makro direkt bearbeitet werden"), this);
    HintLab->setObjectName(QStringLiteral("HintLab"));
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    column->addWidget(HeadLab);
    column->addWidget(DelConfirmBt, 0, Qt::AlignLeft);
    column->addWidget(RelObjLB, 1);
    column->addWidget(HintLab);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    column->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DelConfirmBt, &QPushButton::clicked, this, [this] {
        // OK also ends in accept(), so the dialog result cannot tell the two buttons apart; the
        // -1, which no row count can be, marks the confirmation.
        AnzEintr = -1;
        accept();
    });
    connect(RelObjLB, &QListWidget::itemDoubleClicked, this, &TRelObjF::RelObjLBDblClick);
}

void TRelObjF::Init(const Request& request) {
    request_ = request;
    Suche();
}

void TRelObjF::Suche() {
    RelObjLB->clear();
    PosList.clear();
    AnzEintr = 0;
    for (const MacroReference& ref : FindMacroReferences(model_, request_.AktName)) {
        // RelObjLBDblClick recognises a macro row by the ":  " in this text, so the separator must
        // be changed in both places together.
        auto* item = new QListWidgetItem(ref.objectName + QStringLiteral("  :  ") + ref.text, RelObjLB);
        item->setData(MacroLineRole, ref.line);
        item->setData(MacroNameRole, ref.objectName);
        PosList << QString::number(ref.line);
    }
    // List views naming the object: listed after the macros, not opened by a double click.
    for (const QString& view : ListViewReferences(model_, request_.AktName))
        new QListWidgetItem(QStringLiteral("Ansicht \"%1\" (Liste)").arg(view), RelObjLB);
    // Views the object is placed on: deleting it takes it off them.
    if (const TPSObj* obj = model_.ObjList.find(request_.AktName))
        for (const TPlan& plan : obj->Plan)
            if (!plan.Name.isEmpty())
                new QListWidgetItem(QStringLiteral("Ansicht \"%1\" (platziert)").arg(plan.Name), RelObjLB);
    // Presence simulation, macro times and special-object roles: counted like the
    // macro lines, so a deletion asks for them too.
    for (const QString& use : OtherReferences(model_, request_.AktName)) new QListWidgetItem(use, RelObjLB);
    // A view or another use is no macro: the head names macros only when it lists nothing else.
    const QString tail = RelObjLB->count() == 0 ? QStringLiteral(" wird in keinem Makro verwendet")
                         : RelObjLB->count() == PosList.size()
                             ? QStringLiteral(" wird in folgenden Makros verwendet:")
                             : QStringLiteral(" wird an folgenden Stellen verwendet:");
    // With 2 macro lines and 1 view the list has 3 rows against 2 in PosList, so the head speaks
    // of places instead of macros.
    HeadLab->setText(request_.AktName + u' ' + tail);
    AnzEintr = RelObjLB->count();
}

// Reads request_, so Init has to come first: a default request has NoDeleteMsg false and would
// bring up the delete button.
void TRelObjF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!request_.NoDeleteMsg) {
        DelConfirmBt->show();
        HeadLab->hide();
    }
}

void TRelObjF::RelObjLBDblClick(QListWidgetItem* item) {
    if (!item || !item->text().contains(QStringLiteral(":  ")) || !openAtLine_) return;
    TPSObj* macro = model_.ObjList.find(item->data(MacroNameRole).toString());
    if (!macro) return;
    openAtLine_(macro->OwnP, item->data(MacroLineRole).toInt() + 1);
    // Clearing the list deletes item, so its data must be read before this call.
    Suche();
}

bool RunRelObjF(ProjectModel& m, QWidget* parent, const QString& name, bool offerDelete, const QString& caption,
                TRelObjF::OpenAtLine openAtLine) {
    TRelObjF dialog(m, parent);
    dialog.setOpenAtLine(std::move(openAtLine));
    dialog.Init({name, !offerDelete});
    if (!offerDelete) {
        ExecModal(dialog);
        // The count is read after closing, so references removed through a double click are
        // already gone from it.
        return dialog.entryCount() == 0;
    }
    // Nothing names the object, so deletion is granted without showing the dialog.
    if (dialog.entryCount() == 0) return true;
    dialog.setWindowTitle(caption);
    ExecModal(dialog);
    // Leaving by OK or Escape keeps the row count and so refuses the deletion.
    return dialog.entryCount() == -1;
}

} // namespace quintor
