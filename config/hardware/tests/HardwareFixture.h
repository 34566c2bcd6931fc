// The hardware window over the hardware project, a CCU2 as the central.
#pragma once

#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/HardwareWindowFixture.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>


namespace quintor {

class HardwareFixture : public HardwareWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareWindowFixture::SetUp());
        model.EinstData.CentTypeName = QStringLiteral("CCU2");
        ASSERT_NO_FATAL_FAILURE(openHardwareWindow());
    }

    template <typename T> T* child(const char* name) { return ::child<T>(*hardware, name); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Selects the entry of the list at row as a click does.
    void select(const char* list, int row) {
        QListWidget* box = child<QListWidget>(list);
        box->setCurrentRow(row);
        box->item(row)->setSelected(true);
    }
    // Until the window's command calls have answered (or passed their deadline).
    bool callsDone(int ms = 30000) {
        return QTest::qWaitFor([&] { return !hardware->waitingForPeer(); }, ms);
    }
    void picture(const QString& name) { WritePicture(*hardware, QStringLiteral("shots/hardware"), name); }
};

} // namespace quintor
