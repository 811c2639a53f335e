// The simulated twin of the player page: it needs the package like the real page, and answers from
// the movie's header.

#include "platform/flash/SimFlashPage.h"
#include "tests/support/SwfFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace arvella::platform;
using arvella::testing::SwfPlan;
using arvella::testing::writeSwfMovie;

namespace {

QString makePackage(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("ruffle"));
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/ruffle.js"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    return folder;
}

} // namespace

TEST(SimFlashPageTest, NeedsThePackageFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        QString folder;
        IFlashPage::State state;
    } cases[] = {
        {dir.path(), IFlashPage::State::Failed}, // a folder without ruffle.js
        {dir.filePath(QStringLiteral("missing")), IFlashPage::State::Failed},
        {QString(), IFlashPage::State::Failed},
        {makePackage(dir), IFlashPage::State::Ready},
    };
    for (const auto& c : cases) {
        SimFlashPage page;
        page.open(nullptr, c.folder);
        EXPECT_EQ(page.state(), c.state) << qPrintable(c.folder);
        if (c.state == IFlashPage::State::Failed) {
            EXPECT_TRUE(page.errorText().contains(c.folder)) << qPrintable(page.errorText());
        }
    }
}

TEST(SimFlashPageTest, AnswersFromTheMoviesHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = makePackage(dir);
    SwfPlan plan;
    plan.frameCount = 24;
    plan.compressed = true;
    const QString movie = dir.filePath(QStringLiteral("movie.swf"));
    ASSERT_TRUE(writeSwfMovie(movie, plan));
    const QString notAMovie = dir.filePath(QStringLiteral("text.swf"));
    QFile text(notAMovie);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("no movie") > 0);
    text.close();

    SimFlashPage page;
    page.open(nullptr, package);
    page.load(movie);
    EXPECT_EQ(page.state(), IFlashPage::State::Loaded);
    FlashMovieInfo info;
    ASSERT_TRUE(page.movieInfo(info));
    EXPECT_EQ(info.width, 550);
    EXPECT_EQ(info.height, 400);
    EXPECT_DOUBLE_EQ(info.frameRate, 12.0);
    EXPECT_EQ(info.frameCount, 24);
    EXPECT_TRUE(page.isSuspended()) << "a loaded movie waits for resume";
    page.resume();
    EXPECT_FALSE(page.isSuspended());

    // A file that is no movie loads without information; a missing file fails the page.
    page.load(notAMovie);
    EXPECT_EQ(page.state(), IFlashPage::State::Loaded);
    EXPECT_FALSE(page.movieInfo(info));
    page.load(dir.filePath(QStringLiteral("gone.swf")));
    EXPECT_EQ(page.state(), IFlashPage::State::Failed);

    // The faults: a page that never gets ready takes no movie; a player that never tells the size.
    SimFlashPage neverReady(SimFlashPage::Faults{true, false});
    neverReady.open(nullptr, package);
    neverReady.load(movie);
    EXPECT_EQ(neverReady.state(), IFlashPage::State::Opening);
    SimFlashPage silent(SimFlashPage::Faults{false, true});
    silent.open(nullptr, package);
    silent.load(movie);
    EXPECT_EQ(silent.state(), IFlashPage::State::Loaded);
    EXPECT_FALSE(silent.movieInfo(info));
}
