// The plug-in boundary as a plug-in library sees it: the sample record's bytes, and the text
// protocol of the sample plug-in loaded as the engine loads a library, by its two exports.

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <dlfcn.h>

namespace {

using arvella::GazeSample;
using arvella::IAREyeTracker;

// Reads by byte offset instead of by member name, so a field that moves makes the test fail even
// if all code using its name still compiles. memcpy avoids alignment and aliasing trouble. The
// offset plus the size of T must stay within the sample.
template <typename T> T fieldAt(const GazeSample& sample, std::size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&sample) + offset, sizeof value);
    return value;
}

TEST(GazeSampleLayoutTest, ADefaultSampleIs200BytesWithNoEyeFound)
{
    const GazeSample sample;
    EXPECT_EQ(sizeof(GazeSample), 200u);
    EXPECT_EQ(fieldAt<std::uint64_t>(sample, 0), 200u);
    EXPECT_EQ(fieldAt<std::uint8_t>(sample, 8), 0u);
    EXPECT_EQ(fieldAt<std::int64_t>(sample, 16), 0);
    EXPECT_EQ(fieldAt<std::int32_t>(sample, 24), 0);
    // 18 doubles fill bytes 32 to 175, then four floats fill 176 to 191, right up to the two
    // validities.
    for (std::size_t offset = 32; offset < 176; offset += 8)
        EXPECT_EQ(fieldAt<double>(sample, offset), 0.0) << offset;
    for (std::size_t offset = 176; offset < 192; offset += 4)
        EXPECT_EQ(fieldAt<float>(sample, offset), 0.0f) << offset;
    // Both validities 4: neither eye counts as valid (below 2).
    EXPECT_EQ(fieldAt<std::uint32_t>(sample, 192), 4u);
    EXPECT_EQ(fieldAt<std::uint32_t>(sample, 196), 4u);
}

TEST(GazeSampleLayoutTest, ACopyTakesEveryFieldButTheSizeWhichStays200)
{
    GazeSample source;
    // A plain byte copy would carry this 7 across; the copies must hold 200 instead.
    source.size = 7;
    source.reserved = 3;
    source.timestamp = -1234567890123;
    source.marker = -9;
    source.leftPixelX = 1.5;
    source.focusPixelY = 2.5;
    source.rightEyeZ = 3.5;
    source.rightPupilHeight = 4.5f;
    source.leftValidity = 1;
    source.rightValidity = 2;

    // Construction and assignment are separate operations, so each gets its own copy to check.
    const GazeSample copy(source);
    GazeSample assigned;
    assigned = source;
    // The cast gives both pointers the same type, which a braced list in a range-for needs.
    for (const GazeSample* sample : {&copy, const_cast<const GazeSample*>(&assigned)}) {
        EXPECT_EQ(fieldAt<std::uint64_t>(*sample, 0), 200u);
        EXPECT_EQ(fieldAt<std::uint8_t>(*sample, 8), 3u);
        EXPECT_EQ(fieldAt<std::int64_t>(*sample, 16), -1234567890123);
        EXPECT_EQ(fieldAt<std::int32_t>(*sample, 24), -9);
        // The doubles checked are the first, the sixth and the last of the 18: (72 - 32) / 8 = 5
        // and (168 - 32) / 8 = 17, counting from 0. With a different value in each, swapped fields
        // would show.
        EXPECT_EQ(fieldAt<double>(*sample, 32), 1.5);
        EXPECT_EQ(fieldAt<double>(*sample, 72), 2.5);
        EXPECT_EQ(fieldAt<double>(*sample, 168), 3.5);
        EXPECT_EQ(fieldAt<float>(*sample, 188), 4.5f);
        EXPECT_EQ(fieldAt<std::uint32_t>(*sample, 192), 1u);
        EXPECT_EQ(fieldAt<std::uint32_t>(*sample, 196), 2u);
    }
}

// The sample plug-in, opened and created through its exports.
class SampleTrackerBoundaryTest : public ::testing::Test
{
protected:
    // Each step needs the one before, so each check is fatal. GoogleTest still calls TearDown
    // after such a failure, which is why the members start as null and are tested there.
    void SetUp() override
    {
        // RTLD_NOW resolves the library's functions here, so a missing one fails the open and not
        // a later call. RTLD_LOCAL keeps its symbols from being used by libraries loaded
        // afterwards.
        m_library = dlopen(ARVELLA_EYETRACKERS_DIR "/libsampletracker.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_create = reinterpret_cast<arvella::CreateEyeTrackerFunction>(dlsym(m_library, arvella::CreateEyeTrackerSymbol));
        m_destroy = reinterpret_cast<arvella::DestroyEyeTrackerFunction>(dlsym(m_library, arvella::DestroyEyeTrackerSymbol));
        ASSERT_NE(m_create, nullptr);
        ASSERT_NE(m_destroy, nullptr);
        ASSERT_TRUE(m_create(&m_tracker));
        ASSERT_NE(m_tracker, nullptr);
    }
    void TearDown() override
    {
        // The tracker has to go before the library is closed, as its code lives in that library.
        if (m_destroy != nullptr && m_tracker != nullptr) {
            EXPECT_TRUE(m_destroy(m_tracker));
        }
        if (m_library != nullptr)
            dlclose(m_library);
    }

    void* m_library = nullptr;
    arvella::CreateEyeTrackerFunction m_create = nullptr;
    arvella::DestroyEyeTrackerFunction m_destroy = nullptr;
    IAREyeTracker* m_tracker = nullptr;
};

TEST_F(SampleTrackerBoundaryTest, TextsFollowTheSizeQueryProtocol)
{
    // "SampleTracker" needs 14 bytes with its terminator.
    const int needed = int(std::strlen("SampleTracker")) + 1;
    struct Case
    {
        const char* what;
        bool nullLength;
        int length;
        bool nullBuffer;
        bool result;
        int lengthAfter;
        bool copied;
    };
    // The length goes in as the buffer's capacity and may come back as the size needed. A length
    // of 0 is a query and succeeds with 14, while 13 fails but still reports 14. A null buffer
    // with a capacity of 64 fails and leaves the 64 alone. A successful copy into 64 bytes also
    // leaves 64, so the length afterwards is not always the text's size.
    const Case cases[] = {
        {"null length", true, 0, false, false, 0, false},
        {"size query", false, 0, false, true, needed, false},
        {"one short", false, needed - 1, false, false, needed, false},
        {"null buffer", false, 64, true, false, 64, false},
        {"exact", false, needed, false, true, needed, true},
        {"large", false, 64, false, true, 64, true},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The fill differs from the first letter of the name, so any write at the start of the
        // buffer can be seen.
        std::memset(buffer, 'x', sizeof buffer);
        int length = c.length;
        const bool result = m_tracker->name(c.nullBuffer ? nullptr : buffer, c.nullLength ? nullptr : &length);
        EXPECT_EQ(result, c.result) << c.what;
        if (!c.nullLength) {
            EXPECT_EQ(length, c.lengthAfter) << c.what;
        }
        if (c.copied) {
            EXPECT_STREQ(buffer, "SampleTracker") << c.what;
        } else {
            EXPECT_EQ(buffer[0], 'x') << c.what << ": the buffer is not touched";
        }
    }
}

TEST_F(SampleTrackerBoundaryTest, PropertiesReadBackWhatWasSetAndDestroyRefusesAStranger)
{
    const char* const* names = nullptr;
    int count = 0;
    ASSERT_TRUE(m_tracker->propertyNames(&names, &count));
    // Fatal, because names[1] is read next.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[1], "label");

    ASSERT_TRUE(m_tracker->setPropertyValue("label", "Gr\xc3\xbcn"));
    EXPECT_FALSE(m_tracker->setPropertyValue("connected", "1")) << "read-only";
    EXPECT_FALSE(m_tracker->setAttributeValue("nosuchattribute", "1"));
    int length = 0;
    // A null buffer is accepted here because the length is 0, which makes this a size query.
    ASSERT_TRUE(m_tracker->propertyValue("label", nullptr, &length));
    // The five bytes are G, r, two for the u with umlaut, and n; the terminator makes six.
    EXPECT_EQ(length, 6); // UTF-8 bytes and the terminator
    // The string has room for the terminator too, and length still holds 6 as the capacity for the
    // next call. Comparing through c_str() stops at the terminator.
    std::string value(std::size_t(length), '\0');
    ASSERT_TRUE(m_tracker->propertyValue("label", value.data(), &length));
    EXPECT_STREQ(value.c_str(), "Gr\xc3\xbcn");
    EXPECT_FALSE(m_tracker->propertyValue("nosuchproperty", value.data(), &length));

    // The address is valid but did not come from the create function, so destroy has to answer
    // false. The fixture's own tracker must survive this, since TearDown still expects its
    // destruction to succeed.
    GazeSample stranger;
    EXPECT_FALSE(m_destroy(reinterpret_cast<IAREyeTracker*>(&stranger)));
}

// Does not use the fixture, whose SetUp requires both exports. The create symbol is checked as
// well, to show that the library did load and lacks just the one.
TEST(SampleTrackerSisterTest, TheSisterLibraryLacksOnlyDestroyEyeTracker)
{
    void* library = dlopen(ARVELLA_EYETRACKERS_DIR "/libsampletracker_nodestroy.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, arvella::CreateEyeTrackerSymbol), nullptr);
    EXPECT_EQ(dlsym(library, arvella::DestroyEyeTrackerSymbol), nullptr);
    dlclose(library);
}

} // namespace
