// The object menu "Zeittabelle" from every part of a control: a right click on a
// part that takes no mouse itself (the room thermostat's value fields) reaches the
// view's canvas as a context-menu event and offers the control's object menu.

#include "client/tests/e2e/ViewDialogsFixture.h"

#include "client/dialogs/ObjTimeTableF.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace lumara {
namespace ClientE2e {
namespace {

using ObjectMenuTest = ViewDialogsTest;

TEST_F(ObjectMenuTest, TheRoomThermostatsFieldsOfferItsTimeTable) {
    startHome();
    connect();
    TLumaraShowF* window = wohnen();
    ASSERT_NE(window, nullptr);
    QWidget* raum = control(window, "Raum");
    ASSERT_NE(raum, nullptr);
    // each point of the control, its value fields among them, as the canvas gets it
    const QList<QPoint> points = {raum->rect().center(), QPoint(8, raum->height() - 8),
                                  QPoint(raum->width() - 8, raum->height() - 8)};
    for (const QPoint& inside : points) {
        window->objectMenu()->hide();
        window->popupMenu()->hide();
        const QPoint at = raum->mapTo(window->canvas(), inside);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->canvas()->mapToGlobal(at));
        QCoreApplication::sendEvent(window->canvas(), &event);
        EXPECT_TRUE(window->objectMenu()->isVisible()) << inside.x() << "," << inside.y();
        EXPECT_FALSE(window->popupMenu()->isVisible());
        EXPECT_EQ(window->objectMenu()->property("Tag").toInt(), raum->property("objListPos").toInt());
    }
    window->objectMenu()->hide();
    // the canvas itself keeps the window's menu
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(5, 400),
                            window->canvas()->mapToGlobal(QPoint(5, 400)));
    QCoreApplication::sendEvent(window->canvas(), &empty);
    EXPECT_TRUE(window->popupMenu()->isVisible());
    EXPECT_FALSE(window->objectMenu()->isVisible());
    window->popupMenu()->hide();

    bool opened = false;
    dialogs.expect([&opened](QDialog& d) {
        EXPECT_NE(qobject_cast<TObjTimeTableF*>(&d), nullptr) << d.metaObject()->className();
        opened = true;
        d.reject();
    });
    window->objectMenu()->findChild<QAction*>(QStringLiteral("TimeTableMp"))->trigger();
    EXPECT_TRUE(waitFor([&] { return opened; }));
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
