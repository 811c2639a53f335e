// What a running trial puts on the simulated screen at 100 Hz: the screen capture a trial writes
// with a picture and a shape on it, a clock redrawn in every frame of a long schedule, and the
// trial's own brush (/draw = true) following the mouse. Captures and frames are compared by the
// image hash the simulated presenter keeps of every frame (the hash of a changed picture changes).
//
// After a deliberate change to what these trials draw, run with ARVELLA_PRINT_TRIAL_HASHES=1 and
// copy the printed values in (ARVELLA_TRIAL_SCREENSHOTS=folder keeps a picture of each capture).

#include "tests/support/SimTrialRun.h"

#include "engine/stimuli/Shape.h"
#include "platform/present/FrameLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>

namespace arvella {
namespace {

using testsupport::SimTrialRun;

constexpr bool Presenter = true;
constexpr bool Fallback = false;
constexpr quint32 MouseMove = 512;
constexpr quint32 LeftButtonDown = 513;

// A picture whose neighbouring pixels all differ: red across, green down, blue in 20-pixel squares.
QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), ((x / 20 + y / 20) % 2) * 255));
    }
    return image;
}

class TrialScreenTest : public SimTrialRun
{
protected:
    // The hash of an image as the presenter hashes its frames.
    quint64 hashOf(const QImage& image) const
    {
        return platform::frameImageHash(image.convertToFormat(display->primaryImage().format()));
    }
    // Whether some frame presented since trial time 0 showed exactly this image.
    bool wasPresented(quint64 hash) const
    {
        for (const platform::FrameRecord& record : presenter().frameLog().records()) {
            if (record.imageHash == hash)
                return true;
        }
        return false;
    }
    // The screen captures the trial wrote beside the data file.
    QStringList captures() const
    {
        QDir folder(QDir(runtimePath()).filePath(QStringLiteral("screencaptures")));
        QStringList paths;
        for (const QString& name : folder.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
            paths << folder.filePath(name);
        return paths;
    }
    // Compares the hash of the capture with its expected value, or prints it when asked to.
    static void expectHash(const char* what, const QImage& capture, quint64 hash, quint64 expected)
    {
        const QString shots = qEnvironmentVariable("ARVELLA_TRIAL_SCREENSHOTS");
        if (!shots.isEmpty())
            capture.save(
                QDir(shots).filePath(QString::fromLatin1(what).replace(u' ', u'_') + QStringLiteral(".png")));
        if (qEnvironmentVariableIsSet("ARVELLA_PRINT_TRIAL_HASHES"))
            std::printf("%s: 0x%016llxull\n", what, static_cast<unsigned long long>(hash));
        else
            EXPECT_EQ(hash, expected) << what << ": 0x" << std::hex << hash;
    }
    // The data file's lines beside the script ("trial.ardat").
    QStringList dataLines() const
    {
        QFile file(QDir(runtimePath()).filePath(QStringLiteral("trial.ardat")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
};

// A trial shows a picture and, two frames later, a triangle beside it; /screencapture writes the
// screen as the response found it: the capture is a frame the participant saw, with both on it.
TEST_F(TrialScreenTest, TheScreenCaptureOfATrialHoldsItsPictureAndShape)
{
    open(100, Presenter);
    ASSERT_TRUE(patternImage(160, 120).save(QDir(runtimePath()).filePath(QStringLiteral("pattern.png"))));
    ASSERT_TRUE(
        build(QStringLiteral("<picture photo> /items = (\"pattern.png\") /position = (30%, 50%) </picture>\n"
                             "<shape peak> /shape = triangle /size = (120, 90) /color = (0, 128, 255) "
                             "/position = (70%, 50%) </shape>\n"
                             "<trial t> /stimulusframes = [1 = photo; 3 = peak] /validresponse = (\" \") "
                             "/screencapture = true </trial>\n")))
        << sent();
    Trial* t = trial();
    startTrialTime();
    keyAt(200);
    ASSERT_TRUE(runTrial(*t)) << sent();

    const QStringList files = captures();
    ASSERT_EQ(files.size(), 1) << runtimePath().toStdString();
    const QImage captured(files.first());
    ASSERT_FALSE(captured.isNull());
    ASSERT_EQ(captured.size(), display->primaryImage().size());
    const quint64 hash = hashOf(captured);
    EXPECT_TRUE(wasPresented(hash)) << "the capture is a frame that was shown";

    // The picture at its own size around 30 % of the width, the triangle's middle at 70 %.
    const int width = captured.width();
    const int height = captured.height();
    const QImage pattern = patternImage(160, 120);
    const QPoint pictureTopLeft(width * 30 / 100 - 80, height / 2 - 60);
    for (const QPoint& p : {QPoint(0, 0), QPoint(159, 119), QPoint(37, 81)})
        EXPECT_EQ(captured.pixel(pictureTopLeft + p) | 0xFF000000u, pattern.pixel(p))
            << p.x() << "," << p.y();
    EXPECT_EQ(captured.pixel(width * 70 / 100, height / 2 + 20) | 0xFF000000u, qRgb(0, 128, 255));
    const QRgb screen = captured.pixel(5, 5);
    EXPECT_EQ(captured.pixel(width * 70 / 100 - 55, height / 2 - 40), screen) << "beside the triangle's apex";
    EXPECT_NE(captured.pixel(width * 70 / 100, height / 2 - 40), screen) << "below the apex";
    expectHash("picture and triangle", captured, hash, 0xd152c9ce7d9f1b8full);
}

// A stopwatch drawn in each of 150 frames (1.5 s at 100 Hz): every frame draws, also those whose
// text did not change, so the trial runs to its response or time-out and writes its row. The
// screen changes when the clock's text does, at the second. The response window opens with the
// first frame, 20 ms into the trial: a key at 1700 ms has the latency 1680; no key, response 0.
TEST_F(TrialScreenTest, AClockShownAcrossManyFramesNeverEndsItsTrial)
{
    struct Case
    {
        bool presenterLoop;
        double keyMs; // < 0: none
        const char* row;
    };
    const Case cases[] = {
        {Presenter, -1, "t\t0\t0\t2000"},
        {Fallback, -1, "t\t0\t0\t2000"},
        {Presenter, 1700, "t\t57\t1\t1680"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.presenterLoop ? "presenter" : "fallback") << " key " << c.keyMs);
        open(100, c.presenterLoop);
        QFile::remove(QDir(runtimePath()).filePath(QStringLiteral("trial.ardat")));
        ASSERT_TRUE(build(QStringLiteral(
            "<clock watch> /mode = stopwatch </clock>\n"
            "<data> /columns = [trialcode, response, correct, latency] </data>\n"
            "<trial t> /stimulusframes = [1-150 = watch] /beginresponsetime = 0 /timeout = 2000\n"
            "  /validresponse = (\" \") /correctresponse = (\" \") </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        if (c.keyMs >= 0)
            keyAt(c.keyMs);
        ASSERT_TRUE(runTrial(*t)) << sent();
        EXPECT_GE(t->framesShown(), 150) << "every frame was shown";
        const QList<platform::FrameRecord> records = presenter().frameLog().records();
        ASSERT_GE(records.size(), 150);
        // Frames 1 to 100 show 00:00, from the second on 00:01: one change of picture between them.
        int changes = 0;
        for (qsizetype i = 2; i < 150; ++i)
            changes += records.at(i).imageHash != records.at(i - 1).imageHash ? 1 : 0;
        EXPECT_EQ(changes, 1);
        const QStringList lines = dataLines();
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.at(0), QStringLiteral("trialcode\tresponse\tcorrect\tlatency"));
        EXPECT_EQ(lines.at(1).toStdString(), std::string(c.row));
        close();
    }
}

// /draw = true: the trial's own brush, a black square of 2 % of the canvas named after the trial,
// goes wherever the mouse goes, frame by frame, and stays there; the capture shows the strokes.
TEST_F(TrialScreenTest, TheTrialsOwnBrushDrawsWhereTheMouseGoes)
{
    for (const bool presenterLoop : {Presenter, Fallback}) {
        SCOPED_TRACE(presenterLoop ? "presenter loop" : "fallback loop");
        open(100, presenterLoop);
        QDir(QDir(runtimePath()).filePath(QStringLiteral("screencaptures"))).removeRecursively();
        ASSERT_TRUE(build(QStringLiteral("<trial t> /inputdevice = mouse /validresponse = (lbuttondown) "
                                         "/draw = true /screencapture = true\n"
                                         "</trial>\n")))
            << sent();
        Trial* t = trial();
        ASSERT_TRUE(t->hasDrawing());
        auto* brush = dynamic_cast<Shape*>(t->drawBrush().stimulus);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->name(), QStringLiteral("trial_t_draw"));
        EXPECT_TRUE(brush->isImplicit());

        startTrialTime();
        mouseAt(25, MouseMove, 200, 200);
        mouseAt(45, MouseMove, 400, 200);
        mouseAt(65, MouseMove, 400, 350);
        mouseAt(85, LeftButtonDown, 400, 350);
        ASSERT_TRUE(runTrial(*t)) << sent();
        EXPECT_EQ(t->response().toStdString(), std::string("lbuttondown"));
        EXPECT_EQ(t->drawnPoints(), (QList<QPoint>{{200, 200}, {400, 200}, {400, 350}}));

        const QImage screen = display->primaryImage();
        const QRect square = VisualStimulus::toQRect(brush->rect());
        EXPECT_EQ(square.width(), qRound(screen.width() * 0.02)) << "2 % of the canvas wide";
        EXPECT_EQ(square.height(), qRound(screen.height() * 0.02)) << "2 % of the canvas high";
        // Along both strokes the brush's black; off them the white screen.
        for (const QPoint& p :
             {QPoint(200, 200), QPoint(300, 200), QPoint(400, 200), QPoint(400, 280), QPoint(400, 350)})
            EXPECT_EQ(screen.pixel(p) & 0xFFFFFFu, 0x000000u) << p.x() << "," << p.y();
        for (const QPoint& p : {QPoint(300, 300), QPoint(150, 150), QPoint(450, 400)})
            EXPECT_EQ(screen.pixel(p) & 0xFFFFFFu, 0xFFFFFFu) << p.x() << "," << p.y();

        const QStringList files = captures();
        ASSERT_EQ(files.size(), 1);
        const QImage captured(files.first());
        const quint64 hash = hashOf(captured);
        EXPECT_EQ(hash, hashOf(screen)) << "the capture holds the strokes";
        // Both frame loops draw the same strokes.
        expectHash("strokes", captured, hash, 0xe43554c998a062bdull);
        close();
    }
}

} // namespace
} // namespace arvella
