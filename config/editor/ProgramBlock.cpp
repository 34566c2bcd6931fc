#include "config/editor/ProgramBlock.h"

#include "config/editor/Application.h"
#include "config/editor/CancelF.h"
#include "config/editor/MainF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/ModulAuswF.h"
#include "config/model/ProjectModel.h"
#include "controls/InputDialog.h"

QuintordeskProgram::QuintordeskProgram(ProjectModel& m, ProgramSettings& settings,
                                       QuintordeskApplication* app)
    : model(m), app_(app) {
    m.setPrompts(&dialogs);
    MainF = std::make_unique<TMainF>(m, settings, dialogs);
    dialogs.setOwner(MainF.get());
    if (app_)
        app_->setExceptionHandler(
            [main = MainF.get()](const QString& cls, const QString& what) { main->AppException(cls, what); });
    MainF->show();
    CancelF = std::make_unique<TCancelF>();
    ModulAuswF = std::make_unique<TModulAuswF>(m, settings);
    ShowMesF = std::make_unique<TShowMesF>(m);
    ShowMesF->MainWindow = MainF.get();
    EingabeF = std::make_unique<TEingabeF>();
    dialogs.setInputDialog(EingabeF.get());
    MsgListF = std::make_unique<TMsgListF>(m);
    HdwInterfacesF = std::make_unique<THdwInterfacesF>(m, settings);
    ProgramWindows windows;
    windows.CancelF = CancelF.get();
    windows.ModulAuswF = ModulAuswF.get();
    windows.ShowMesF = ShowMesF.get();
    windows.EingabeF = EingabeF.get();
    windows.MsgListF = MsgListF.get();
    windows.HdwInterfacesF = HdwInterfacesF.get();
    MainF->setWindows(windows);
}

QuintordeskProgram::~QuintordeskProgram() {
    if (app_) app_->setExceptionHandler({});
    MainF.reset();
    model.setPrompts(nullptr);
}
