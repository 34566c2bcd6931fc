// "Alle Objekte" of a running project that has no views and no users yet: the only
// entry of the list, and its window shows a control for every object but the macros.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"

namespace lumara {

namespace ClientE2e {
namespace {

TEST_F(ClientE2eTest, AllObjectsListsEveryObjectOfAProjectWithoutViewsOrUsers) {
    testproject::ClientHome home(port, false);
    home.home.project.views.clear();
    home.home.project.config.users.clear();
    for (enginefile::Object& o : home.home.project.objects)
        o.places.clear();
    ASSERT_NO_FATAL_FAILURE(startEngineOn(home.home.project));
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !client->listedTexts().isEmpty(); }));
    ASSERT_EQ(client->listedTexts(), QStringList{QStringLiteral("Alle Objekte")});
    client->openView(0);
    TLumaraShowF* all = nullptr;
    ASSERT_TRUE(waitFor([&] { return (all = client->viewWindow(0)) && all->isVisible(); }));
    EXPECT_TRUE(all->isAutoView());
    for (const enginefile::Object& o : home.home.project.objects) {
        QWidget* control = all->findChild<QWidget*>(QStringLiteral("Obj_") + QString::fromStdString(o.name));
        if (o.kind == 'M') {
            EXPECT_EQ(control, nullptr) << o.name;
            continue;
        }
        ASSERT_NE(control, nullptr) << o.name;
        EXPECT_TRUE(control->isVisible()) << o.name;
        // inside the window's canvas, not cut to nothing
        EXPECT_GT(control->width(), 20) << o.name;
        EXPECT_GT(control->height(), 20) << o.name;
    }
    EXPECT_TRUE(Shoot(*all, QStringLiteral("lumara-all-objects-no-views")));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
