/*
 * Gives each test a loaded library with its callback server running on a free loopback port and a
 * notifier that counts what it is told. A notice only says that a queue has something waiting.
 * Tests therefore poll the counters with WaitFor and then fetch the texts themselves. A derived
 * fixture that overrides SetUp must call this one first, because it binds the entries and opens
 * the port.
 */
#pragma once
// The library as the window programs bind it (from the program folder), a fresh
// callback port, and what its notifier was told.

#include "comm/Skervil.h"

#include "common/xmlrpc/XmlRpcParams.h"
#include "common/xmlrpc/XmlRpcValue.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace CommTest {

using XmlRpc::Params;

// Polls the condition for up to limit.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it is tried at least once even with a limit
    // of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Notices {
    std::atomic<int> changes{0};
    std::atomic<int> events{0};
    // Static so that it can be passed as a plain callback; context must be the Notices object
    // given to SetParentHandle.
    static void receive(void* context, int message, long lparam) {
        auto* self = static_cast<Notices*>(context);
        if (message != SKERVIL_WM_DLLEVENT) return;
        if (lparam == SKERVIL_CHANGES_WAITING) self->changes.fetch_add(1);
        if (lparam == SKERVIL_EVENTS_WAITING) self->events.fetch_add(1);
    }
};

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded) << lib.path();
        lib.SetCallTimeouts(5000, 10000);
        ASSERT_EQ(lib.StartXMLServer(ownPort), 1);
        lib.SetParentHandle(&Notices::receive, &notices, SKERVIL_WM_DLLEVENT);
        drain();
    }
    void TearDown() override {
        lib.SetParentHandle(nullptr, nullptr, 0);
        lib.StopXMLServer();
        drain();
    }
    // Empties both queues (the library lives on between tests).
    void drain() {
        // GetEventBuffer is given no size, so the buffer must have the full agreed length.
        std::vector<char> buffer(SKERVIL_EVENT_BUFFER_SIZE);
        while (lib.GetEventBuffer(buffer.data()) > 0) {
        }
        while (lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())) > 0) {
        }
    }
    std::string events() {
        std::vector<char> buffer(SKERVIL_EVENT_BUFFER_SIZE);
        return lib.GetEventBuffer(buffer.data()) > 0 ? std::string(buffer.data()) : std::string();
    }
    std::string callbackUrl() const { return "xmlrpc://127.0.0.1:" + std::to_string(ownPort); }

    SkervilLibrary lib;
    // Declared after lib and so destroyed before it; TearDown must withdraw the pointer while this
    // still exists.
    Notices notices;
    int ownPort = FreeLoopbackPort();
};

} // namespace CommTest
