#include "engine/language/KeywordCodes.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <memory>

using namespace arvella;

namespace {

class ResponseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        response = script->createElement<Response>(QStringLiteral("r"));
    }
    void TearDown() override { script.reset(); }

    std::unique_ptr<Script> script;
    Response* response = nullptr;
};

TEST_F(ResponseTest, StartsWithoutModeAndWithDefaultWindow)
{
    EXPECT_EQ(response->elementType(), element::response);
    EXPECT_EQ(response->responseMode(), -1);
    EXPECT_EQ(response->timeout(), nullptr);
    ResponseWindow& window = response->window();
    EXPECT_EQ(window.incrementUnit->evaluateInteger(), 33);
    EXPECT_EQ(window.decrementUnit->evaluateInteger(), 33);
    EXPECT_EQ(window.width->evaluateInteger(), 0);
    EXPECT_EQ(window.center(), 0);
}

TEST_F(ResponseTest, WindowCenterWithinItsLimits)
{
    struct Case
    {
        double center;
        qint64 adjustment;
        double minimum;
        double maximum;
        qint64 expected;
    };
    const Case cases[] = {
        {500, 0, 0, 0, 500},
        {500, 66, 0, 0, 566},
        {500, 0, 0, 400, 400},
        {500, -200, 400, 0, 400},
        // The maximum applies first; a minimum above it wins.
        {500, 0, 600, 550, 600},
        {100, -300, 0, 0, 0},
    };
    ResponseWindow& window = response->window();
    for (const Case& c : cases) {
        window.centerSetting->setDouble(c.center);
        window.adjustment = c.adjustment;
        window.minimumCenter->setDouble(c.minimum);
        window.maximumCenter->setDouble(c.maximum);
        EXPECT_EQ(window.center(), c.expected) << c.center << " " << c.adjustment;
    }
}

} // namespace
