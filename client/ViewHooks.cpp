/*
 * Holds the process-wide hook table and speech output, both created on first use and handed out by
 * reference.
 */
#include "client/ViewHooks.h"

namespace lumara {

namespace {

std::unique_ptr<SpeechOutput>& SpeechSlot() {
    static std::unique_ptr<SpeechOutput> speech = std::make_unique<SpeechOutput>();
    return speech;
}

} // namespace

ClientViewHooks& ViewHooks() {
    static ClientViewHooks hooks;
    return hooks;
}

SpeechOutput& Speech() {
    return *SpeechSlot();
}

void SetSpeechOutput(std::unique_ptr<SpeechOutput> speech) {
    // Null restores the default, so Speech() can dereference the slot; references taken earlier
    // dangle after the swap.
    SpeechSlot() = speech ? std::move(speech) : std::make_unique<SpeechOutput>();
}

} // namespace lumara
