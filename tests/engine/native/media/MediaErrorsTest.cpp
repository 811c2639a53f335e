// The media player's error texts: codes keep their documented texts, other codes and the failures
// of the media framework take the nearest one, and the report's format.

#include "engine/native/media/MediaErrors.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

using namespace arvella;

// Checks how media error codes become text, and how that text is worded in a message to the user.
// The first test passes raw codes and the framework's failure kinds through the same errorText
// lookup, so both must end at the same texts. The second sends one whole report and reads it back
// from the captured messages.
TEST(MediaErrorsTest, CodesKeepTheirTextsAndFailuresTheNearestCode)
{
    // Pins the size of the table: adding or dropping a code means changing this number too.
    EXPECT_EQ(media::knownErrorCount(), 113);
    struct Case
    {
        // Unsigned, because values such as 0x80040265 exceed the positive range of qint32; the
        // cast at the call turns them into the negative codes errorText takes.
        quint32 code;
        const char* text;
    };
    const Case cases[] = {
        {0x80040265u, "Cannot play back the file: the format is not supported."},
        {0x80040218u, "No combination of filters could be found to render the stream."},
        {0x800403F2u, "A registry entry is corrupt."},
        {0x800A02EAu, "The text replacement is too long."},
        {0x0004022Du, "An attempt to add a filter with a duplicate name succeeded with a modified name."},
        {0x80040237u, "Unknown DirectShow error."},
        {0x80004005u, "Unknown DirectShow error."},
        {0u, "Unknown DirectShow error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(media::errorText(qint32(c.code)), QLatin1String(c.text)) << std::hex << c.code;
    // Two steps are tested at once: failureCode picks the code, then errorText looks it up.
    EXPECT_EQ(media::errorText(media::failureCode(media::Failure::UnsupportedFormat)),
              QStringLiteral("Cannot play back the file: the format is not supported."));
    EXPECT_EQ(media::errorText(media::failureCode(media::Failure::NoDecoder)),
              QStringLiteral("No combination of filters could be found to render the stream."));
    EXPECT_EQ(media::errorText(media::failureCode(media::Failure::MissingFile)),
              QStringLiteral("An object or name was not found."));
    EXPECT_EQ(media::errorText(media::failureCode(media::Failure::Other)), QStringLiteral("Unknown DirectShow error."));
}

TEST(MediaErrorsTest, AReportNamesTheTextTheFrameworksWordsTheLineAndTheFile)
{
    arvella::testing::MessageCapture capture;
    // The percent sign in the framework's words must come out unchanged, and the line number and
    // file follow those words.
    media::reportError(qint32(0x80040265u), 42, QStringLiteral("media\\MediaPlayerControl"),
                       QStringLiteral("Could not determine type of stream (100%)."));
    ASSERT_EQ(arvella::testing::g_sent.size(), 1u);
    EXPECT_EQ(arvella::testing::g_sent[0].text(),
              QStringLiteral("Arvella Media Error: Cannot play back the file: the format is not supported. Could not "
                             "determine type of stream (100%). line 42: file media\\MediaPlayerControl"));
    EXPECT_EQ(arvella::testing::g_sent[0].kind(), RuntimeMessageKind::ExecutionError);
}
