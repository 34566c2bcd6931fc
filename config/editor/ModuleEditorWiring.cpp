/*
 * Connects ranges of module numbers, and the module window's device type services, with the
 * editors and importers that do the work. The constructor builds one shared State, hands services
 * to the module window and registers a factory for each range. The registered functions hold State
 * weakly and lock it on every call, so they open nothing once it is gone. Before opening a device
 * editor they copy the main window's current access mask into the shared editor services.
 * Composite editors get a hook through which they open device editors for part of a module's
 * channels.
 */
#include "config/editor/ModuleEditorWiring.h"

#include "config/compositeedit/CompositeEditors.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/DevEditServices.h"
#include "config/devedit/DevEditors.h"
#include "config/devtypes/DevTypeSession.h"
#include "config/devtypes/DeviceTypeFile.h"
#include "config/devtypes/LampExchange.h"
#include "config/devtypes/ModulDevices.h"
#include "config/editor/MainF.h"
#include "config/hmactor/ActorEditors.h"
#include "config/hmanalog/AnalogSensorEditor.h"
#include "config/hmsensor/HmSensorEditors.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/modulelogic/DeviceTypeSeam.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modules/ModulAuswF.h"
#include "config/peers/ConfigModePrograms.h"
#include "config/peers/InterfacePrograms.h"
#include "controls/ModalRun.h"

#include <QDialog>

namespace quintor {

// The model and the main window are references, so both must outlive this state. That can be
// longer than the wiring itself, because a running lamp import keeps the state alive until it
// ends.
struct ModuleEditorWiring::State {
    State(ProjectModel& m, ProgramSettings& s, TMainF& mainWindow) : model(m), devEdit(m, s), main(mainWindow) {}
    ProjectModel& model;
    devtypes::DevTypeSession session;
    DevEditServices devEdit;
    TMainF& main;
};

namespace {

using StateRef = std::weak_ptr<ModuleEditorWiring::State>;

// The result points into the model's table, so use it before the table changes. It is null when no
// entry has the module's ModID.
const TModuleRec* CatalogueEntry(const ProjectModel& m, const TPSModul& module) {
    for (const TModuleRec& rec : m.ModuleTable)
        if (rec.ModID == module.ModID) return &rec;
    return nullptr;
}

// The editor number the dispatch chose for module (0: none).
int EditorNumber(const ProjectModel& m, const TPSModul& module) {
    int number = 0;
    moduleEditors().forModule(m, module, &number);
    return number;
}

void RegisterDeviceEditors(const StateRef& ref) {
    // One factory serves all the ranges from 2001 to 2750 below; which editor appears is decided
    // on opening, by the number the dispatch gives for the module.
    const ModuleEditorFactory open = [ref](const PPSModul& module, QWidget* owner) {
        const auto state = ref.lock();
        if (!state || !module) return;
        // Read again on each opening, since the rights can change while the program runs.
        state->devEdit.accessRightsMask = state->main.accessMask();
        const int number = EditorNumber(state->model, *module);
        // No editor for this number means a null pointer, and then nothing opens.
        if (std::unique_ptr<QDialog> editor = CreateDeviceEditor(state->devEdit, *module, number, owner))
            ExecModal(*editor);
    };
    RegisterModuleEditor(2001, 2201, QStringLiteral("Aktoren"), open);
    RegisterModuleEditor(2401, 2401, QStringLiteral("Tast/Schaltsensoren"), open);
    RegisterModuleEditor(2701, 2702, QStringLiteral("Sensoren FHZ"), open);
    RegisterModuleEditor(2750, 2750, QStringLiteral("Sensoren FHZ"), open);
    // This range and 6401 have factories of their own: the editor is fixed by the range, so no
    // editor number is looked up.
    RegisterModuleEditor(6001, 6201, QStringLiteral("Aktoren HomeMatic"), [ref](const PPSModul& module, QWidget* owner) {
        const auto state = ref.lock();
        if (!state || !module) return;
        state->devEdit.accessRightsMask = state->main.accessMask();
        ExecModal(*CreateBinAktorF(state->devEdit, module, owner));
    });
    RegisterModuleEditor(6401, 6401, QStringLiteral("Taster- und Binärsensoren"),
                         [ref](const PPSModul& module, QWidget* owner) {
                             const auto state = ref.lock();
                             if (!state || !module) return;
                             state->devEdit.accessRightsMask = state->main.accessMask();
                             ExecModal(*CreateHmSensorEditor(state->devEdit, *module, owner));
                         });
}

// The central's device editors on a composite module's channel range.
ChannelEditorHook ChannelEditors(const StateRef& ref) {
    // The result is 1 when the state or the module is missing. For the two sensor and actor
    // dialogs it is 0 once the dialog has closed, and an unhandled kind gives 0 as well without
    // opening anything. The analog branch returns early with its own function's result, because
    // that function runs the editor itself.
    return [ref](const ChannelEditorRequest& request) {
        const auto state = ref.lock();
        if (!state || !request.module) return 1;
        state->devEdit.accessRightsMask = state->main.accessMask();
        std::unique_ptr<QDialog> editor;
        if (request.kind == ChannelEditorKind::BinAktor)
            editor = CreateBinAktorF(state->devEdit, request.module, request.owner, request.minChannel,
                                     request.maxChannel, request.mode);
        else if (request.kind == ChannelEditorKind::BinSensor)
            editor = CreateHmSensorEditor(state->devEdit, *request.module, request.owner, request.minChannel,
                                          request.maxChannel, request.mode);
        else if (request.kind == ChannelEditorKind::AnalogSensor)
            return OpenAnalogSensorEditor(state->devEdit, request.module, request.minChannel, request.maxChannel,
                                          request.mode, request.modId, request.owner);
        if (editor) ExecModal(*editor);
        return 0;
    };
}

void RegisterAnalogSensorEditor(const StateRef& ref) {
    const ModuleEditorFactory open = [ref](const PPSModul& module, QWidget* owner) {
        const auto state = ref.lock();
        if (!state || !module) return;
        state->devEdit.accessRightsMask = state->main.accessMask();
        // The same editor as in the channel hook, but for the module as a whole: -1 and -1 take
        // the place of a channel range, and the module's own ModID that of the request's modId.
        OpenAnalogSensorEditor(state->devEdit, module, -1, -1, 0, module->ModID, owner);
    };
    RegisterModuleEditor(6601, 6650, QStringLiteral("Sensoren HomeMatic"), open);
    RegisterModuleEditor(6660, 6660, QStringLiteral("Sensoren HomeMatic"), open);
}

// The access mask is not set here; the channel hook passed along does that whenever it opens a
// device editor.
void RegisterCompositeEditors(const StateRef& ref) {
    const ModuleEditorFactory open = [ref](const PPSModul& module, QWidget* owner) {
        const auto state = ref.lock();
        if (!state || !module) return;
        OpenCompositeEditor(state->model, state->session.programDir, EditorNumber(state->model, *module), module,
                            ChannelEditors(ref), owner);
    };
    // Both ends belong to the range: 6510 to 6512 covers three numbers, and equal ends cover one.
    // Keep new entries clear of the other registrations; 6651, for instance, lies directly after
    // the analog sensors' 6601 to 6650.
    const struct {
        int first, last;
        const char* caption;
    } ranges[] = {{6301, 6301, "LED Status-Anzeige"},     {6510, 6512, "Bewegungsmelder"},
                  {6595, 6595, "Sirenen- und Blitzansteuerung"}, {6651, 6651, "Wetterstation"},
                  {6801, 6801, "Ein/Ausgabe-Modul"},       {6805, 6805, "Ein/Ausgabe-Modul"},
                  {6884, 6884, "Modul"},                   {6999, 6999, "Modul"},
                  {6995, 6995, "Multi-IO-Modul"}};
    for (const auto& r : ranges) RegisterModuleEditor(r.first, r.last, QString::fromUtf8(r.caption), open);
}

DeviceTypeServices TypeServices(const StateRef& ref) {
    DeviceTypeServices services;
    services.readDeviceTypeFile = [ref](const QString& fileName, int mode, int gatewayIndex, const QString& address,
                                        const QString& nameList) {
        const auto state = ref.lock();
        if (!state) return;
        // ReadDeviceTypeFile has no parameter for the name list and gets it through the session,
        // so it must be stored before the call.
        state->session.DeviceDataFromCent = nameList;
        devtypes::ReadDeviceTypeFile(state->model, state->session, mode, fileName, address, gatewayIndex);
    };
    // The caller waits for done, so it is called even when nothing can be imported. That covers a
    // state that is gone, an index outside the list (with three gateways, -1 or 3) and a gateway
    // whose IType is neither 500 nor 600.
    services.importLamps = [ref](int gatewayIndex, QObject* context, std::function<void()> done) {
        const auto state = ref.lock();
        const THdwInterface* gateway =
            state && gatewayIndex >= 0 && gatewayIndex < state->model.HdwInterfList.count()
                ? state->model.HdwInterfList.object(gatewayIndex)
                : nullptr;
        if (!gateway || (gateway->IType != 500 && gateway->IType != 600)) {
            done();
            return;
        }
        state->session.startImport();
        // The state stays while the exchange runs: the import writes into its model.
        const auto end = [state, done] { done(); };
        // The check above let only 500 and 600 through, so the else branch means 600. A new type
        // has to be added in both places.
        if (gateway->IType == 500)
            devtypes::ImportHueLights(state->model, state->session, gatewayIndex, context, end);
        else
            devtypes::ImportLightifyNodes(state->model, state->session, gatewayIndex, context, end);
    };
    services.createModulDevices = [ref](const PPSModul& module) {
        const auto state = ref.lock();
        // Modules whose type gets no channels are left alone, and so are those without a catalogue
        // entry, as the entry is needed to create the devices.
        if (!state || !module || !devtypes::ModIdGetsChannels(module->ModID)) return;
        if (const TModuleRec* rec = CatalogueEntry(state->model, *module))
            devtypes::CreateModulDevices(state->model, state->session, module, *rec);
    };
    return services;
}

} // namespace

// The peers, registration and programs pointers are borrowed and kept, so their objects must
// outlive the editors' use of them. The services are filled in before the factories are
// registered, so an editor cannot open on a half-filled state.
ModuleEditorWiring::ModuleEditorWiring(ProjectModel& model, ProgramSettings& settings, TModulAuswF& modules,
                                       TPeerService* peers, TPeerRegistration* registration,
                                       TInterfacePrograms* programs, TMainF& main)
    : state_(std::make_shared<State>(model, settings, main)), programs_(programs) {
    state_->session.programDir = settings.ProgramDir;
    state_->devEdit.peers = peers;
    state_->devEdit.registration = registration;
    state_->devEdit.programs = programs;
    // Captures the main window by reference, so it must still exist whenever an editor jumps to an
    // object.
    state_->devEdit.goToObj = [&main](TPSObj& obj, int code, int page) { main.GoToObj(obj.OwnP, code, page, 0); };
    FillDefaultMacroHooks(state_->devEdit);
    modules.setDeviceTypeServices(TypeServices(state_));
    RegisterDeviceEditors(state_);
    RegisterCompositeEditors(state_);
    RegisterAnalogSensorEditor(state_);
}

// Ends every open configuration mode, so the interface programs must still exist at this point.
// The registrations themselves stay in place and do nothing once the state is released.
ModuleEditorWiring::~ModuleEditorWiring() {
    if (programs_) programs_->configMode().endAll();
}

} // namespace quintor
