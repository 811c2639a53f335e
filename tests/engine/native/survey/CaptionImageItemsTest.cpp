// Captions and images on survey pages, in whole scripts run through the engine host on the
// simulated platform: they ask nothing (no question number, no data column), an image shows its
// file below its caption, and what they refuse is reported while the script is built.

#include "engine/host/RuntimeMessage.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SimFileSystem.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/TestSurveyItem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

namespace arvella {
namespace {

const QString Header = QStringLiteral("date\ttime\tgroup\tsubject\tbuild\t");

class CaptionImageItemsTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        HostScriptRun::SetUp();
        platform::setFileSystemForTesting(&m_disk);
    }

    void TearDown() override
    {
        platform::setFileSystemForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    QString path(const QString& name) const { return QDir(folderPath()).filePath(name); }

    QStringList surveyLines(const QString& name) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // A picture file of the size beside the script.
    void writeImage(const QString& name, int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path(name), "PNG"));
    }

    platform::SimFileSystem m_disk;
};

// A caption and an image between two questions: the second question keeps number 2, and only
// the questions have columns.
TEST_F(CaptionImageItemsTest, CaptionsAndImagesTakeNoNumberAndNoColumn)
{
    testing::TestSurveyItemFactory items;
    writeImage(QStringLiteral("dot.png"), 40, 30);
    ASSERT_TRUE(run(QStringLiteral(R"(
<textbox q1>
</textbox>
<textbox q2>
</textbox>
<caption between>
/caption = "Now <% 1 + 1 %> pictures"
/subcaption = "of dots"
</caption>
<image dot>
/caption = "A dot"
/items = ("dot.png")
</image>
<surveypage p>
/caption = "P"
/questions = [1 = q1; 2 = between; 3 = dot; 4 = q2]
</surveypage>
<survey answers>
/pages = [1 = p]
</survey>
)"),
                    QStringLiteral("monkey")))
        << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
    const QStringList lines = surveyLines(QStringLiteral("answers.ardat"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), Header + QStringLiteral("q1_response\tq1_latency\tq2_response\tq2_latency\t"));
    QStringList numbers;
    for (const QString& line : items.logs->value(QStringLiteral("q2"))) {
        if (line.startsWith(QStringLiteral("layout ")))
            numbers << line.section(u' ', 1, 2);
    }
    numbers.removeDuplicates();
    EXPECT_EQ(numbers, QStringList{QStringLiteral("P 2")});
}

// What captions and images refuse, each reported while the script is built.
TEST_F(CaptionImageItemsTest, RefusedSettingsAreReported)
{
    QFile garbage(path(QStringLiteral("broken.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();
    struct Case
    {
        const char* element;
        const char* attribute;
        const char* message;
    };
    const Case cases[] = {
        {"caption", "/required = true", "/required is not a known attribute."},
        {"caption", "/validresponse = (\"a\")", "/validresponse is not a known attribute."},
        {"caption", "/correctresponse = (\"a\")", "/correctresponse is not a known attribute."},
        {"caption", "/orientation = vertical", "/orientation is not a known attribute."},
        {"caption", "/responsefontstyle = (\"Arial\", 3%)", "/responsefontstyle is not a known attribute."},
        {"image", "/required = false", "/required is not a known attribute."},
        {"image", "/items = (\"broken.png\")", "Unable to load the picture '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        clearReceived();
        run(QStringLiteral("<%1 item>\n/caption = \"c\"\n%2\n</%1>\n<surveypage p>\n/questions = [1 = item]\n"
                           "</surveypage>\n")
                .arg(QLatin1String(c.element), QLatin1String(c.attribute)),
            QStringLiteral("monkey"));
        bool found = false;
        for (const QString& text : received(RuntimeMessageKind::ScriptError))
            found = found || text.contains(QLatin1String(c.message));
        EXPECT_TRUE(found) << receivedText();
    }
}

} // namespace
} // namespace arvella
