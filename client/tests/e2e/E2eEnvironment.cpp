// The test program's application object: offscreen, German texts, Berlin time.

#include "client/tests/OffscreenAppEnvironment.h"

#include <QLocale>

#include <cstdlib>
#include <ctime>

namespace lumara {

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment("client_e2e_tests", [] {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }));

} // namespace

} // namespace lumara
