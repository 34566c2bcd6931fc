#include "config/editor/parts/EngineProbe.h"

#include "common/qt/QtCp1252.h"
#include "config/model/ProjectModel.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerService.h"

#include <memory>
#include <vector>

namespace quintor {

TEngineProbe::TEngineProbe(ProjectModel& model, QObject* parent) : QObject(parent), model_(model) {}

void TEngineProbe::start(TPeerService* peers) {
    const TEinstData& e = model_.EinstData;
    if (!peers || (e.DravxInCent && e.IPAdrOwn != e.IPDravx) || started_) {
        done_ = true;
        return;
    }
    started_ = true;
    // The version request waits for the engine's answer: it runs on a peer call's
    // worker, so the window paints and takes commands meanwhile, and its answer comes
    // back here. A probe that goes first gives the call up and joins nothing.
    auto buffer = std::make_shared<std::vector<char>>(128, '\0');
    const LibraryCall call = EngineCommandCall(*peers, buffer, 10, toCp1252(e.IPDravx), e.PortDravx);
    if (!call) {
        QMetaObject::invokeMethod(
            this, [this] { answer(SKERVIL_FAILED, QString()); }, Qt::QueuedConnection);
        return;
    }
    peers->callAside(
        call,
        [this, buffer](std::optional<int> result) {
            buffer->back() = '\0';
            answer(result.value_or(SKERVIL_FAILED), fromCp1252(buffer->data()));
        },
        0, this);
}

void TEngineProbe::answer(int result, const QString& version) {
    done_ = true;
    emit answered(result, version);
}

} // namespace quintor
