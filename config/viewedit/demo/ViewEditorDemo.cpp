// ViewEditorDemo [PROJECT.SPG [VIEW]] [--grab FILE]
// Opens the view editor on a view of a project file (without a file: a small
// built-in view with the object picker shown). --grab writes the window as a
// picture and ends; without it the editor runs until closed, and a changed
// project is saved back to its file.
#include "common/qt/ProgramOptions.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/viewedit/LayoutF.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace quintor;

using namespace Qt::StringLiterals;

namespace {

void BuiltInView(ProjectModel& m) {
    auto* v = new TViewInfo;
    v->Name = u"Haus"_s;
    v->BKColor = clWhite;
    v->Left = 260, v->Top = 40, v->Width = 700, v->Height = 560;
    m.ViewList.add(v->Name, v);
    auto add = [&m](const QString& name, QChar art, QRect at) {
        const PPSObj cell = CreateObj(m, name, true, false);
        TPSObj* o = cell.get();
        o->ObjArt = art;
        if (art == u'U') o->TypInfo = u"Licht;1Z:aus;2Z:an"_s;
        if (at.isNull()) return;
        int w = at.width(), h = at.height();
        SetVisuFormDefaults(m, cell, 0, u"Standard"_s, u' ', false, w, h);
        o->Plan.push_back(TPlan{u"Haus"_s, u"Standard"_s, at.x(), at.y(), at.width(), at.height()});
    };
    add(u"Licht_Flur"_s, u'U', QRect(20, 20, 120, 60));
    add(u"Temperatur"_s, u'N', QRect(200, 20, 150, 50));
    add(u"Hinweis"_s, u'S', {});
    add(u"Klingel"_s, u'B', {});
}

} // namespace

int main(int argc, char** argv) {
    QCommandLineParser line;
    line.setApplicationDescription(u"The view editor on a view of a project file, else on a small built-in view."_s);
    const QCommandLineOption grabOption(u"grab"_s, u"writes the window as a picture and ends"_s, u"FILE"_s);
    line.addOption(grabOption);
    line.addPositionalArgument(u"PROJECT.SPG"_s, u"the project file (saved back when changed)"_s, u"[PROJECT.SPG [VIEW]]"_s);
    // --help and --version before the window system is needed.
    if (const std::optional<int> end = AnswerProgramInfo(line, argc, argv, u"4.1 / 201204"_s)) return *end;
    QApplication app(argc, argv);
    if (const std::optional<int> end = ReadProgramOptions(line, app.arguments())) return *end;
    const QStringList args = line.positionalArguments();
    const QString grab = line.value(grabOption);
    ProjectModel m;
    m.InitGlobalDefs();
    m.ProgramVersion = u"4.1"_s;
    ProgramSettings s;
    LoadSettings(m, s);
    m.EinstData.VisuScreenX = std::max(m.EinstData.VisuScreenX, 0);
    if (!args.isEmpty()) {
        if (LoadProjectFile(m, s, args[0]) != LoadResult::Loaded) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(args[0]));
            return 2;
        }
    } else {
        BuiltInView(m);
    }
    const QString view = args.size() > 1 ? args[1] : (m.ViewList.count() ? m.ViewList.text(0) : QString());
    TLayoutF editor(m, s);
    editor.Init(view, m.ViewList.indexOf(view));
    editor.show();
    editor.showPicker();
    if (!grab.isEmpty()) {
        QTimer::singleShot(300, &app, [&] {
            editor.grab().save(grab);
            app.quit();
        });
        return app.exec();
    }
    bool changed = false;
    QObject::connect(&editor, &TLayoutF::modelChanged, [&changed] { changed = true; });
    editor.exec();
    if (changed && !args.isEmpty()) return SaveProjectFile(m, s, args[0], SaveMode::Direct) ? 0 : 1;
    return 0;
}
