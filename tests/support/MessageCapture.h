#pragma once

// Captures the messages the engine sends to the run's host, for the engine tests: a run context
// whose notify callback records them, given to the script of the test.

#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace arvella::testing {

// The messages sent since the running test cleared it, in order.
inline std::vector<RuntimeMessage> g_sent;

inline void recordMessage(const RuntimeMessage& message)
{
    g_sent.push_back(message);
}

// A run context that hands every message to callback (recordMessage unless told otherwise).
class CapturingContext : public RunContext
{
public:
    explicit CapturingContext(NotifyCallback callback = &recordMessage) { setNotifyCallback(callback); }
};

// The current script for as long as it lives, with a capturing context of its own: for tests whose
// code sends messages but needs no script of its own.
class MessageCapture
{
public:
    explicit MessageCapture(NotifyCallback callback = &recordMessage)
        : context(callback), script(Script::create(&context))
    {
        g_sent.clear();
    }

    CapturingContext context;
    std::unique_ptr<Script> script;
};

// A fresh script per test, with every message it sends recorded in g_sent. A test that makes a
// script of its own gives it the fixture's context (Script::create(&context)).
class MessageCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sent.clear();
        script = Script::create(&context);
    }
    void TearDown() override { script.reset(); }

    CapturingContext context;
    std::unique_ptr<Script> script;
};

} // namespace arvella::testing
