// The view windows' dialogs while the engine ends under them.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "testsupport/qt/WindowChild.h"

#include <QMenu>

namespace lumara {
namespace ClientE2e {
namespace {

TEST_F(ClientE2eTest, MacroTimesUnderEngineEnd) {
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    client->openView(0);
    TLumaraShowF* window = nullptr;
    ASSERT_TRUE(waitFor([&] { return (window = client->viewWindow(0)) && window->isVisible(); }));
    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TMakroTimesTabF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        engine->stop();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
        ClickChild(*form, "OKBt");
    });
    window->popupMenu()->findChild<QAction*>(QStringLiteral("MacroTimesMp"))->trigger();
    waitFor([&] { return dialogs.allUsed(); }, 10000);
    waitFor([] { return false; }, 2000);
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
