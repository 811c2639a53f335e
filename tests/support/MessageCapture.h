#pragma once

// Captures the messages the engine sends through its notify callback, for the engine tests.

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

// A fresh script per test, with every message it sends recorded in g_sent.
class MessageCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sent.clear();
        setNotifyCallback(&recordMessage);
        script = Script::create();
    }
    void TearDown() override
    {
        script.reset();
        setNotifyCallback(nullptr);
    }

    std::unique_ptr<Script> script;
};

} // namespace arvella::testing
