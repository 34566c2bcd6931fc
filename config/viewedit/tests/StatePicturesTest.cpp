// The state pictures of the type tables against the drawn picture resources.
#include "config/model/TypeTables.h"
#include "controls/pictures/PictureLoader.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace quintor {

TEST(StatePictures, EveryStatePictureOfTheTypeTablesLoads) {
    ProjectModel model;
    model.EnabledSystems = QStringLiteral("HM;FHZ;");
    LoadStateInfoList(model);
    // Without this, an empty table would skip the loop and the test would pass without loading
    // anything.
    ASSERT_GT(model.zustInfoRecCount(), 50);
    for (int i = 0; i < model.zustInfoRecCount(); ++i) {
        const QStringList entries = StateInfoText(model, i).split(u';');
        int pictures = 0;
        for (const QString& entry : entries) {
            // Finds only picture names that start with R. In "1B:RUP_BulbSa" the match is at 1,
            // and skipping two characters leaves "RUP_BulbSa" with its R; other entries are passed
            // over.
            const int at = entry.indexOf(QLatin1String("B:R"));
            if (at < 0) continue;
            ++pictures;
            QImage image;
            const QString pictureText = entry.mid(at + 2);
            EXPECT_TRUE(LoadPicture(image, ' ', pictureText, 0, kBlueKeyColour, QString())) << qPrintable(pictureText);
            EXPECT_FALSE(image.isNull()) << qPrintable(pictureText);
        }
        // Each record needs at least two such pictures.
        EXPECT_GE(pictures, 2) << qPrintable(model.ZustInfoRecs[static_cast<size_t>(i)].AccessKey);
    }
}

} // namespace quintor
