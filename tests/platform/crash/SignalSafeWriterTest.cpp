/*
 * Exercises a text writer with a fixed capacity in its two modes: without a descriptor the text
 * stays in the buffer and is cut when that is full, with one it is passed on and nothing may be
 * lost. Formatting is checked through the buffer, delivery and failure through pipes.
 */
#include "platform/crash/SignalSafeWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>

using namespace arvella::platform;

TEST(SignalSafeWriter, FormatsNumbers)
{
    struct Case
    {
        std::function<void(SignalSafeWriter&)> write;
        std::string expected;
    };
    // The second argument is a least number of digits, not a limit: 7 with 4 gives 0007, but 12345
    // with 2 stays whole, and the 0x of hex() is not counted. INT64_MIN is a case of its own
    // because its positive value does not fit in 64 signed bits.
    const Case cases[] = {
        {[](SignalSafeWriter& w) { w.decimal(0); }, "0"},
        {[](SignalSafeWriter& w) { w.decimal(-42); }, "-42"},
        {[](SignalSafeWriter& w) { w.decimal(INT64_MIN); }, "-9223372036854775808"},
        {[](SignalSafeWriter& w) { w.unsignedDecimal(UINT64_MAX); }, "18446744073709551615"},
        {[](SignalSafeWriter& w) { w.unsignedDecimal(7, 4); }, "0007"},
        {[](SignalSafeWriter& w) { w.unsignedDecimal(12345, 2); }, "12345"},
        {[](SignalSafeWriter& w) { w.hex(0); }, "0x0"},
        {[](SignalSafeWriter& w) { w.hex(0xBEEF, 8); }, "0x0000beef"},
        {[](SignalSafeWriter& w) { w.hex(UINT64_MAX, 4); }, "0xffffffffffffffff"},
        {[](SignalSafeWriter& w) { w.text("a").character('-').text(nullptr).text("bc", 1); }, "a-b"},
    };
    for (const Case& c : cases) {
        SignalSafeWriter writer;
        c.write(writer);
        EXPECT_EQ(std::string(writer.data(), writer.size()), c.expected);
        EXPECT_FALSE(writer.overflowed());
    }
}

TEST(SignalSafeWriter, WithoutDescriptorTextIsCutAtCapacity)
{
    SignalSafeWriter writer;
    for (std::size_t n = 0; n < SignalSafeWriter::Capacity + 10; ++n)
        writer.character('x');
    EXPECT_EQ(writer.size(), SignalSafeWriter::Capacity);
    EXPECT_TRUE(writer.overflowed());
    // The terminator stands after the last of Capacity characters, so the storage needs one byte
    // more than Capacity.
    EXPECT_EQ(writer.data()[writer.size()], '\0');
}

TEST(SignalSafeWriter, DescriptorReceivesEverythingAcrossFullBuffers)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // More than two buffers' worth, but less than a pipe holds, so nothing blocks.
    QByteArray expected;
    {
        SignalSafeWriter writer(pipeFds[1]);
        // The lines add up to 20 + 270 + 3600 + 10000 = 13890 bytes, for numbers of one to four
        // digits.
        for (int n = 0; n < 3000; ++n) {
            writer.unsignedDecimal(std::uint64_t(n)).character('\n');
            expected += QByteArray::number(n) + '\n';
        }
        EXPECT_TRUE(writer.flush());
        EXPECT_FALSE(writer.overflowed());
    }
    // With the write end closed, read() returns 0 after the last byte; otherwise the loop below
    // would block for ever.
    close(pipeFds[1]);
    QByteArray received;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        received.append(buffer, got);
    close(pipeFds[0]);
    EXPECT_EQ(received, expected);
}

TEST(SignalSafeWriter, ClosedDescriptorFails)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    SignalSafeWriter writer(pipeFds[1]);
    writer.text("lost");
    EXPECT_FALSE(writer.flush());
    EXPECT_TRUE(writer.failed());
}
