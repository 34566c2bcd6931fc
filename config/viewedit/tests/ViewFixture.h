// A small project with one view for the view editor's tests, and picture output.
#pragma once

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/viewedit/LayoutF.h"
#include "testsupport/qt/WidgetTestSupport.h"
#include "testsupport/qt/WritePicture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

// The plain lines of a scrambled project file, LF-ended.
inline std::string Descrambled(const QByteArray& bytes) {
    std::vector<std::string> lines = SplitFileLines(std::string_view(bytes.constData(), size_t(bytes.size())));
    // The first line is the header the key comes from. It is left out of the result, so the loop
    // starts at 1.
    const auto key = ScrambleKeyFromHeader(lines.front());
    std::string out;
    for (size_t i = 1; i < lines.size(); ++i) {
        // When the header yields no key, the lines are copied as they stand.
        if (key) DescrambleLine(*key, lines[i]);
        out += lines[i] + '\n';
    }
    return out;
}

// Where a window's picture goes: build/shots/viewedit/<name>.
inline QString ShotPath(const QString& name) {
    return PictureFolder(QStringLiteral("shots/viewedit")) + u'/' + name;
}

// The constructor body needs the folder, the model and the settings, so all of them are members
// built before it runs. They go away in reverse order, the settings and the model before the
// temporary folder.
struct ViewFixture {
    QApplication& app = testApp();
    QTemporaryDir tmp;
    ProjectModel m;
    ProgramSettings s;

    ViewFixture() {
        // The environment belongs to the whole process, so every new fixture points both variables
        // at its own folder.
        qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
        qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
        m.InitGlobalDefs();
        m.ProgramVersion = u"4.1"_s;
        s.DataDir = tmp.path();
        s.BitmapDir = tmp.path();
        addView(u"Haus"_s);
        addView(u"Garten"_s);
    }

    void addView(const QString& name) {
        auto* v = new TViewInfo;
        v->Name = name;
        v->BKColor = clWhite;
        v->Left = 10, v->Top = 10, v->Width = 700, v->Height = 560;
        m.ViewList.add(name, v);
    }

    // An object placed on view (when given) with one representation "Standard".
    TPSObj* object(const QString& name, QChar art, const QString& view = {}, QRect at = {}) {
        // The returned plain pointer does not keep the object alive; it is good as long as the
        // object itself exists.
        PPSObj cell = CreateObj(m, name, true, false);
        TPSObj* o = cell.get();
        o->ObjArt = art;
        o->ObjDescr = name;
        if (art == u'U') o->TypInfo = u"Licht;1Z:aus;2Z:an"_s;
        if (!view.isEmpty()) {
            TVisuForm r;
            r.VisuName = u"Standard"_s;
            r.OutKindNumIdx = 1;
            r.OutValIdx = 1;
            // CopyDefaults() reads ObjArt, which is set above, and must run before push_back(),
            // which stores a copy of r.
            CopyDefaults(o, r);
            o->VisuForm.push_back(r);
            // The entry refers to the representation by its name, so both texts must stay
            // "Standard". Without a rectangle the position is 0,0 and the size 0 by 0.
            o->Plan.push_back(TPlan{view, u"Standard"_s, at.x(), at.y(), at.width(), at.height()});
        }
        return o;
    }

    // Art N takes the defaults of kind G, art U those of Q and the others those of P. Without an
    // entry for the kind, r keeps its own values.
    void CopyDefaults(TPSObj* o, TVisuForm& r) {
        const QChar kind = o->ObjArt == u'N' ? u'G' : o->ObjArt == u'U' ? u'Q' : u'P';
        if (const ElementKindDefault* d = m.ElementKindDefaults.of(kind)) {
            r.Panel = d->Panel;
            r.FontHead = d->FontHead;
            r.FontVal = d->FontVal;
            r.BarColor = d->BarColor;
        }
    }

    // Gives null for an unknown name.
    TPSObj* byName(const QString& name) const {
        const int i = m.ObjList.indexOf(name);
        return i >= 0 ? m.ObjList.object(i) : nullptr;
    }
};

} // namespace quintor
