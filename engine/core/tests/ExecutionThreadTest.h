// A fixture for tests that run the execution thread on tables they load:
// fresh flags and queues before each test; the thread joined and
// everything released after it.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/SysLog.h"

class ExecutionThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineFlags();
        FreeEngineTables();
        AllocInputQueue(QueueCapacity);
        AllocOutputQueue(QueueCapacity);
    }
    void TearDown() override {
        RequestExecutionStop();
        JoinExecutionThread();
        FreeQueues();
        FreeEngineTables();
        ReleaseLogPaths();
        ResetEngineFlags();
    }
};
