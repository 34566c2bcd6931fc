// What the object dialogs' tests share: their pictures under the build folder and
// a model with the type tables loaded, answering through the given prompts.
#pragma once

#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace quintor {

inline void picture(QWidget& window, const QString& name) {
    EXPECT_TRUE(WritePicture(window, QStringLiteral("shots/objedit"), name));
}

inline void PrepareTypedModel(ProjectModel& m, UserPrompts& prompts) {
    m.InitGlobalDefs();
    m.setPrompts(&prompts);
    LoadStateInfoList(m);
    LoadTypStrRec(m);
    RebuildTypList(m);
}

} // namespace quintor
