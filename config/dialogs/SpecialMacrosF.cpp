/*
 * Fills one list per role from the project data and, on OK, writes the chosen texts back into the
 * same fields. Position i in boxes_ is role i, which pressOk relies on. The constructor already
 * sets ProjectChanged, so a cancel leaves that mark set.
 */
#include "config/dialogs/SpecialMacrosF.h"

#include "config/model/SpecialObjects.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TSpecialMacrosF::TSpecialMacrosF(ProjectModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Spezielle Objekte"));
    model_.ProjectChanged = true; // opening marks the project changed
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < SpecialRoleCount; ++i) {
        const auto role = static_cast<SpecialRole>(i);
        auto* box = new QComboBox(this);
        box->addItem(QStringLiteral(" "));
        box->addItems(SpecialObjectChoices(model_, role));
        // An empty field does not match the blank entry, which is one space, so findText returns
        // -1 and nothing is selected. currentText is then empty, and pressOk stores an empty text
        // again.
        box->setCurrentIndex(box->findText(SpecialRoleField(model_.ProjectData, role), Qt::MatchExactly));
        boxes_.append(box);
        form->addRow(SpecialRoleCaption(role), box);
    }
    layout->addLayout(form);
    layout->addWidget(BuildOkCancelBox(this, [this] { pressOk(); }).box);
}

void TSpecialMacrosF::pressOk() {
    for (int i = 0; i < SpecialRoleCount; ++i)
        SpecialRoleField(model_.ProjectData, static_cast<SpecialRole>(i)) = boxes_[i]->currentText().trimmed();
    accept();
}

bool TSpecialMacrosF::execute(ProjectModel& model, QWidget* parent) {
    TSpecialMacrosF dialog(model, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
