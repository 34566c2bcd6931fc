/*
 * Shows the model's system messages in a read-only memo and lets the user empty them. Fill copies
 * the list into the memo when the window is shown, when the choice changes and after a deletion,
 * so a message added while the window stands open appears at the next of these. The selection box
 * is kept hidden, which leaves the system list as the choice.
 */
#include "config/editor/MsgListF.h"

#include "config/model/ProjectModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TMsgListF::TMsgListF(ProjectModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Meldungen"));
    setWindowFlags(Qt::Window);
    setMinimumSize(195, 175);
    MsgAuswCB = new QComboBox(this);
    MsgAuswCB->addItems({QStringLiteral("Systemmeldungen"), QStringLiteral("Batteriemeldungen"),
                         QStringLiteral("Zeitüberschreitungen")});
    MsgAuswCB->setCurrentIndex(0);
    MsgAuswCB->hide();
    MsgBoxMe = new QPlainTextEdit(this);
    MsgBoxMe->setReadOnly(true);
    MsgBoxMe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DelBtn = new QPushButton(QStringLiteral("&Löschen"), this);
    DelBtn->setAutoDefault(false); // Return never deletes
    DelBtn->hide();
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true); // Return closes; deleting takes its own click
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DelBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MsgAuswCB);
    layout->addWidget(MsgBoxMe);
    layout->addLayout(buttons);
    resize(420, 300);
    // Connected after the first index is set, so Fill does not run while the window is still being
    // built.
    connect(MsgAuswCB, &QComboBox::currentIndexChanged, this, &TMsgListF::Fill);
    connect(DelBtn, &QPushButton::clicked, this, &TMsgListF::DelBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::close);
    // The names the tests reach the controls by.
    MsgBoxMe->setObjectName(QStringLiteral("MsgBoxMe"));
    MsgAuswCB->setObjectName(QStringLiteral("MsgAuswCB"));
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
}

void TMsgListF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Fill();
    OKBtn->setFocus();
}

void TMsgListF::Fill() {
    MsgBoxMe->clear();
    // Hidden first, since the other two choices leave the memo empty with nothing to delete.
    DelBtn->hide();
    if (MsgAuswCB->currentIndex() == 0) {
        MsgBoxMe->setPlainText(model_.SysMsgList.texts().join(u'\n'));
        DelBtn->show();
    }
}

void TMsgListF::DelBtnClick() {
    model_.SysMsgList.clear();
    // The box signals a change of index but not a repeated 0, so Fill is called directly as well.
    MsgAuswCB->setCurrentIndex(0);
    Fill();
}

} // namespace quintor
