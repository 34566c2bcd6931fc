// The object editor's pages that live in files of their own: they are laid into
// the editor here, refreshed after every type evaluation and applied by OK.
#include "config/objedit/ObjDefF.h"

#include "config/objedit/DeviceBindingPanel.h"
#include "config/objedit/TimeTablePage.h"

#include <QGridLayout>
#include <QTabWidget>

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
    bindingPanel_ = new TDeviceBindingPanel(model_, obj_, AllgemeinPg);
    if (auto* grid = qobject_cast<QGridLayout*>(AllgemeinPg->layout())) {
        grid->addWidget(bindingPanel_, 3, 0);
        grid->setRowStretch(3, 0);
        grid->setRowStretch(4, 1);
    }
}

void TObjDefF::refreshOwnPages() {
    if (!timeTablePage_) return;
    const bool offered = timeTablePage_->offered();
    PageControl->setTabVisible(PageControl->indexOf(timeTablePage_), offered);
    if (offered) timeTablePage_->load();
}

void TObjDefF::applyOwnPages() {
    if (timeTablePage_ && PageControl->isTabVisible(PageControl->indexOf(timeTablePage_))) timeTablePage_->apply();
}
