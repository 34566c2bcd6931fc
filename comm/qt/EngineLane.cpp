/*
 * Runs library calls on a worker through TPeerCall, one at a time, and hands each answer to a
 * stored callback. command() wraps RunEngineCommand() in a body for run(), and finished() later
 * turns the worker's result or its timeout into an EngineAnswer. cancel() and the destructor clear
 * done_, so a call given up has nobody left to answer.
 */
#include "comm/qt/EngineLane.h"

#include "common/qt/PeerCall.h"
#include "common/qt/QtCp1252.h"

#include <QVariant>

#include <algorithm>
#include <cstring>
#include <vector>

Q_DECLARE_METATYPE(EngineAnswer)

EngineAnswer RunEngineCommand(SkervilLibrary& library, const EngineTarget& target, int code,
                              const QString& text, int size) {
    EngineAnswer answer;
    // Below 2 there is no room for a character and its terminator; the answer keeps its default
    // SKERVIL_FAILED.
    if (!library.loaded() || size < 2) return answer;
    // Zero-filled, so the cut request stays terminated: size 8 takes at most 7 bytes of text.
    std::vector<char> buffer(static_cast<std::size_t>(size), 0);
    const std::string request = toCp1252(text);
    // the request is cut to the buffer, never past it
    std::copy_n(request.begin(), std::min(request.size(), buffer.size() - 1), buffer.begin());
    const std::string host = target.host.toStdString();
    answer.result = library.ComDravix(buffer.data(), code, size, host.c_str(), target.port);
    // The search for the terminator stops at the buffer's end, even if the reply fills it
    // completely.
    answer.text = fromCp1252(std::string_view(buffer.data(), ::strnlen(buffer.data(), buffer.size())));
    return answer;
}

TEngineLane::TEngineLane(std::shared_ptr<SkervilLibrary> library, QObject* parent)
    : QObject(parent), library_(std::move(library)), call_(new TPeerCall(this)) {
    connect(call_, &TPeerCall::finished, this, &TEngineLane::finished);
}

TEngineLane::~TEngineLane() {
    // given up without a signal: the owner may be half destroyed already
    call_->cancel();
    done_ = nullptr;
}

bool TEngineLane::run(Body body, std::chrono::milliseconds deadline, Done done) {
    if (call_->running() || !library_ || !library_->loaded()) return false;
    // the worker holds the library: a call given up may still be inside it
    std::shared_ptr<SkervilLibrary> library = library_;
    if (!call_->start([library, body = std::move(body)] { return QVariant::fromValue(body(*library)); },
                      deadline))
        return false;
    // Stored only once the start succeeded, so a refused call leaves done_ untouched.
    done_ = std::move(done);
    emit busyChanged(true);
    return true;
}

bool TEngineLane::command(const EngineTarget& target, int code, const QString& text, int size,
                          std::chrono::milliseconds deadline, Done done) {
    // Captured by value: the body may still run after the caller's variables are gone.
    return run([target, code, text, size](SkervilLibrary& library) {
        return RunEngineCommand(library, target, code, text, size);
    },
               deadline, std::move(done));
}

void TEngineLane::cancel() {
    if (!call_->running()) return;
    call_->cancel();
    // Cleared before the signal, so a slot that starts the next call keeps its new callback.
    done_ = nullptr;
    emit busyChanged(false);
}

bool TEngineLane::running() const {
    return call_->running();
}

void TEngineLane::finished(const TPeerCallResult& result) {
    EngineAnswer answer;
    if (result.TimedOut) answer.timedOut = true;
    else answer = result.Value.value<EngineAnswer>();
    // Moved out first: a slot or the callback itself may start another call, which sets done_
    // anew.
    Done done = std::move(done_);
    done_ = nullptr;
    emit busyChanged(false);
    if (done) done(answer);
}
