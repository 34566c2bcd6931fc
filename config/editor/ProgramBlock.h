// The windows that live for the whole run, created in their fixed order with
// the main window first, and the dialog service behind the model's prompts.
#pragma once

#include "config/editor/DialogService.h"

#include <QString>

#include <memory>

class QDialog;

class TEingabeF;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class QuintordeskApplication;
class ModuleEditorWiring;
class TCancelF;
class TEinstellF;
class TInterfacePrograms;
class TPeerImportRequests;
class TPeerRegistration;
class TPeerService;
class TMainF;
class TModulAuswF;
class TMsgListF;
class TShowMesF;

class QuintordeskProgram {
public:
    // app: receives the main window's exception handler when given.
    QuintordeskProgram(ProjectModel& model, ProgramSettings& settings, QuintordeskApplication* app = nullptr);
    ~QuintordeskProgram();
    QuintordeskProgram(const QuintordeskProgram&) = delete;
    QuintordeskProgram& operator=(const QuintordeskProgram&) = delete;

    ProjectModel& model;
    DialogService dialogs;
    // Declared in reverse order of destruction: the main window goes first, the
    // peer floor last (its parts before its core).
    std::unique_ptr<TPeerService> Peers;
    std::unique_ptr<TPeerRegistration> Registration;
    std::unique_ptr<TPeerImportRequests> ImportRequests;
    std::unique_ptr<TInterfacePrograms> InterfacePrograms;
    std::unique_ptr<TCancelF> CancelF;
    std::unique_ptr<TModulAuswF> ModulAuswF;
    std::unique_ptr<TShowMesF> ShowMesF;
    std::unique_ptr<TEingabeF> EingabeF;
    std::unique_ptr<TMsgListF> MsgListF;
    std::unique_ptr<QDialog> HdwInterfacesF;
    std::unique_ptr<TEinstellF> EinstellF;
    std::unique_ptr<TMainF> MainF;
    std::unique_ptr<ModuleEditorWiring> ModuleEditors;

    // Opens the object editor on the named object's macro page with its typed
    // line `line` (from 1; 0 selects none) selected and message in its error
    // panel: the compile command's way to a faulty macro line. An unknown
    // object opens nothing.
    void GoToObj(const QString& object, int line, const QString& message);

private:
    // Sets every entry of the main window's editor hooks whose window exists; the
    // editors of later versions are wired here, one line each.
    void InstallEditorHooks();
    // Opens the small dialog of that name (DialogNames); true on OK.
    bool OpenDialog(const QString& name);

    ProgramSettings& settings_;
    QuintordeskApplication* app_;
};

} // namespace quintor
