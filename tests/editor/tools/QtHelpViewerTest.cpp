// The Qt Help viewer on the collection the build makes.

#include "editor/tools/QtHelpViewer.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

const QString Collection = QStringLiteral(ARVELLA_HELP_COLLECTION);

TEST(QtHelpViewerTest, TheBuiltCollectionHoldsThePagesOfTheKeywordTables)
{
    QHelpEngineCore engine(Collection);
    // Set before setupData(), which opens the collection, so that the test does not write to the
    // built file.
    engine.setReadOnly(true);
    ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
    for (const char* topic : {"main.htm", "language/elements/trial.htm", "language/attributes/correctresponse.htm"}) {
        SCOPED_TRACE(topic);
        // A topic is named as collection, "::/html/" and page; pageUrl() turns that into the
        // qthelp address fileData() expects.
        const QUrl url = QtHelpViewer::pageUrl(Collection + QStringLiteral("::/html/") + QString::fromLatin1(topic));
        const QByteArray page = engine.fileData(url);
        // fileData() returns an empty array for a page the collection lacks.
        EXPECT_FALSE(page.isEmpty()) << url.toString().toStdString();
    }
    // The viewer's engine lists the contents and the index keywords.
    const auto bound = QtHelpViewer::bind(Collection);
    ASSERT_NE(bound, nullptr);
    // The cast relies on bind() having made a QtHelpViewer; engine() is not reached through the
    // pointer type it returns.
    EXPECT_FALSE(static_cast<QtHelpViewer*>(bound.get())->engine().documentsForKeyword(QStringLiteral("trial")).isEmpty());
    const QByteArray trial =
        engine.fileData(QtHelpViewer::pageUrl(Collection + QStringLiteral("::/html/language/elements/trial.htm")));
    EXPECT_TRUE(trial.contains("trial element"));
    // The link is stored relative to the page, so it leads from elements/ to the sibling folder
    // attributes/.
    EXPECT_TRUE(trial.contains("../attributes/correctresponse.htm"));
}

TEST(QtHelpViewerTest, TheViewerOpensPagesAndTabsInAWindowOfTheOwner)
{
    // Widgets need the application object, so it comes before the viewer and the dialogs.
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    const auto bound = QtHelpViewer::bind(Collection);
    ASSERT_NE(bound, nullptr);
    auto* viewer = static_cast<QtHelpViewer*>(bound.get());
    QDialog owner;
    viewer->show(&owner, HelpController::DisplayTopic, Collection + QStringLiteral("::/html/language/elements/trial.htm"));
    ASSERT_NE(viewer->window(), nullptr);
    EXPECT_EQ(viewer->window()->parentWidget(), &owner);
    EXPECT_TRUE(viewer->window()->isVisible());
    auto* browser = viewer->window()->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toString(), QStringLiteral("qthelp://org.arvella.help/doc/html/language/elements/trial.htm"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("trial element")));

    auto* tabs = viewer->window()->findChild<QTabWidget*>(QStringLiteral("helpTabs"));
    ASSERT_NE(tabs, nullptr);
    // Each command is paired with the index of the tab it must bring up. The contents tab comes
    // last, so reaching index 0 is a real change from index 2.
    const std::pair<HelpController::Command, int> commands[] = {
        {HelpController::DisplayIndex, 1}, {HelpController::DisplaySearch, 2}, {HelpController::DisplayToc, 0}};
    for (const auto& [command, tab] : commands) {
        viewer->show(&owner, command, Collection);
        EXPECT_EQ(tabs->currentIndex(), tab);
    }
    // The search runs on the index the viewer builds. (A set-up wait, not a measurement.)
    QHelpSearchEngine* search = viewer->engine().searchEngine();
    const QDeadlineTimer deadline(60000);
    // qWait() keeps the event loop running, so the indexer's signals can arrive. The assertion
    // after the loop tells a finished index from an expired deadline.
    while (viewer->isIndexing() && !deadline.hasExpired())
        QTest::qWait(20);
    ASSERT_FALSE(viewer->isIndexing());
    // The spy is connected before the search starts, so the finishing signal cannot be missed.
    QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
    search->search(QStringLiteral("correctresponse"));
    ASSERT_TRUE(searched.wait(60000));
    EXPECT_GT(search->searchResultCount(), 0);
    auto* results = viewer->window()->findChild<QListWidget*>(QStringLiteral("helpSearchResults"));
    ASSERT_NE(results, nullptr);
    // Compared right after the signal, so the list must already be filled with one row per hit.
    EXPECT_EQ(results->count(), search->searchResultCount());

    // Another owner gets a window of its own; the first one goes.
    QPointer<QWidget> first = viewer->window();
    // Declared after the viewer, so it is destroyed first and takes its child window along; the
    // viewer must stand its window vanishing before itself.
    QDialog other;
    viewer->show(&other, HelpController::DisplayTopic, Collection + QStringLiteral("::/html/main.htm"));
    // A QPointer turns null only on destruction, so the first window must be deleted, not just
    // hidden, by the time show() returns.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(viewer->window()->parentWidget(), &other);
}

} // namespace
