// The object editor's pages that live in files of their own: they are laid into
// the editor here, refreshed after every type evaluation and applied by OK.
#include "config/objedit/ObjDefF.h"

#include "config/objedit/DeviceBindingPanel.h"
#include "config/objedit/TimeTablePage.h"
#include "config/objedit/VisuPage.h"
#include "config/model/ObjectEditing.h"

#include <QComboBox>

#include <QGridLayout>
#include <QTabWidget>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Puts page in place of the placeholder tab old; returns page.
template <class Page>
Page* replaceTab(QTabWidget* tabs, QWidget*& old, Page* page, const QString& title) {
    const int index = tabs->indexOf(old);
    tabs->insertTab(index, page, title);
    tabs->removeTab(index + 1);
    old->deleteLater();
    old = page;
    return page;
}

} // namespace

void TObjDefF::buildOwnPages() {
    timeTablePage_ = replaceTab(PageControl, ZeitTabPg, new TTimeTablePage(model_, obj_, this), u"Zeit-Tabelle"_s);
    visuPage_ = replaceTab(PageControl, VisuPg, new TVisuPage(model_, obj_, this), u"Visualisierung"_s);
    connect(visuPage_, &TVisuPage::objectTypeChanged, this, [this] {
        // The chosen picture set brought its type: the type box and the start values follow.
        if (ObjTypBox->findText(obj_->ObjTyp) < 0) ObjTypBox->addItem(obj_->ObjTyp);
        ObjTypBox->setCurrentIndex(ObjTypBox->findText(obj_->ObjTyp));
        lastObjType_ = obj_->ObjTyp;
        StartObjCBox->clear();
        StartObjCBox->addItems(StateNames(obj_->TypInfo));
        StartObjCBox->setCurrentIndex(0);
    });
    bindingPanel_ = new TDeviceBindingPanel(model_, obj_, AllgemeinPg);
    if (auto* grid = qobject_cast<QGridLayout*>(AllgemeinPg->layout())) {
        grid->addWidget(bindingPanel_, 3, 0);
        grid->setRowStretch(3, 0);
        grid->setRowStretch(4, 1);
    }
}

void TObjDefF::SetViewAndVisuIdx(int visuIdx, int viewIdx) {
    if (visuPage_->preselect(visuIdx, viewIdx, start_.Code, start_.Page)) PageControl->setCurrentWidget(visuPage_);
}

void TObjDefF::lockTimeTable() {
    if (timeTablePage_ && PageControl->currentWidget() == timeTablePage_ && (accessMask_ & 0x80))
        timeTablePage_->setLocked(true);
}

void TObjDefF::keepBinding(int hdwTyp) {
    if (!bindingPanel_ || !bindingPanel_->bound()) return;
    obj_->HdwTyp = hdwTyp;
    model_.ProjectChanged = true;
}

void TObjDefF::refreshOwnPages() {
    if (!timeTablePage_) return;
    visuPage_->refresh();
    const bool offered = timeTablePage_->offered();
    PageControl->setTabVisible(PageControl->indexOf(timeTablePage_), offered);
    if (offered) timeTablePage_->load();
}

void TObjDefF::applyOwnPages() {
    if (visuPage_) visuPage_->apply();
    if (timeTablePage_ && PageControl->isTabVisible(PageControl->indexOf(timeTablePage_))) timeTablePage_->apply();
}

} // namespace quintor
