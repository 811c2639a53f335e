/*
 * Drives the editor's message list, output panel and search results panel and reads back what
 * their models, signals, menus, clipboard and tabs hold. In most tests a message enters through
 * the runtime proxy's static callback, leaves as its notify signal and reaches the list and the
 * output panel together, so one send can be checked in both. The proxy is shared and not owned by
 * the fixture, which therefore connects its panels before a test and disconnects them after it.
 * The tests of menus, shortcuts and tabs build panels of their own, and the search results test
 * works without the fixture and hands its panel the results directly.
 */
#include "editor/app/ARRuntimeProxy.h"
#include "editor/documents/DocumentInfo.h"
#include "editor/documents/DocumentPosition.h"
#include "editor/documents/RuntimeMessage.h"
#include "editor/documents/SearchResult.h"
#include "editor/shell/MessageListDockWidget.h"
#include "editor/shell/MessageListModel.h"
#include "editor/shell/OutputDockWidget.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "editor/shell/SearchResultsModel.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordLookup.h"
#include "tests/editor/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>

#include <fcntl.h>
#include <unistd.h>

using arvella::RuntimeMessageKind;

namespace {

// A message list and an output panel fed by the runtime bridge, as the main window wires them.
class MessagePanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        proxy = ARRuntimeProxy::instance();
        // The bridge echoes errors to the console; the panels are what is tested here.
        nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        proxy->setConsoleDescriptor(nullFd);
        // The handles are kept so that TearDown can cut exactly these four links. Both panels hang
        // on the same two signals, one that delivers a message and one that empties them for a new
        // run.
        connections = {
            QObject::connect(proxy, &ARRuntimeProxy::notify, &list, &MessageListDockWidget::processMessage),
            QObject::connect(proxy, &ARRuntimeProxy::notify, &output, &OutputDockWidget::processMessage),
            QObject::connect(proxy, &ARRuntimeProxy::startRuntimeExecution, &list, &MessageListDockWidget::clear),
            QObject::connect(proxy, &ARRuntimeProxy::startRuntimeExecution, &output, &OutputDockWidget::clear),
        };
    }
    void TearDown() override
    {
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        // Descriptor 2 is standard error. The proxy is pointed back at it before nullFd is closed;
        // in the other order it would briefly hold a closed number, which the system may give to
        // another file.
        proxy->setConsoleDescriptor(2);
        ::close(nullFd);
    }

    // Sends one message the way the engine does. An empty type becomes the code -1, which the list
    // shows as "unknown". The tests read the panels as soon as this returns, without running an
    // event loop, so the delivery has to be direct and not queued.
    static void send(RuntimeMessageKind kind, const QString& text, const QString& type = QString(),
                     const QString& name = QString(), const QString& attribute = QString())
    {
        ARRuntimeProxy::notifyCallback(arvella::RuntimeMessage(
            kind, text, type.isEmpty() ? -1 : shelltest::elementTypeCode(type), name, attribute));
    }
    // A missing cell and an empty one both come back as an empty string, so a test that needs the
    // row to exist checks rowCount first.
    QString cell(int row, int column) const
    {
        return list.model()->index(row, column).data().toString();
    }
    // Returns an image because QPixmap has no equality operator while QImage compares pixels. If
    // the model gives no pixmap, the result is a null image.
    QImage icon(int row) const
    {
        return list.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    }
    // The paragraphs of the output panel as the user reads them.
    QStringList outputLines() const { return output.browser()->toPlainText().split(QLatin1Char('\n')); }

    ARRuntimeProxy* proxy = nullptr;
    int nullFd = -1;
    // The panels need the application, which the first test makes.
    const bool applicationMade = arvella::testsupport::widgetApplication() != nullptr;
    // The panels must stay below applicationMade: members are initialised in the order of
    // declaration, and a widget cannot be built before the application exists. SetUp would be too
    // late, as it runs after the fixture is constructed.
    MessageListDockWidget list;
    OutputDockWidget output;
    std::vector<QMetaObject::Connection> connections;
};

// Eight messages go in and five rows come out, in the order sent; Text, ScriptBold and Debug leave
// none.
TEST_F(MessagePanelsTest, ListsErrorsWarningsMessagesAndDataButNotTextOrDebug)
{
    send(RuntimeMessageKind::ScriptError, "a<b>&c", "trial", "t1", "ValidResponse");
    send(RuntimeMessageKind::Text, "progress");
    send(RuntimeMessageKind::ScriptBold, "heading");
    send(RuntimeMessageKind::Debug, "watch");
    send(RuntimeMessageKind::ScriptWarning, "obsolete", "trial", "", "");
    send(RuntimeMessageKind::ExecutionError, "File not found.");
    send(RuntimeMessageKind::Message, "note");
    send(RuntimeMessageKind::Data, "/tmp/run/results.ardat");

    // Fatal on failure, since the loop below reads five rows.
    ASSERT_EQ(list.model()->rowCount(), 5);
    struct Row
    {
        QStringList cells;
        const char* icon;
    };
    // The element cell joins type and name, so "trial" and "t1" give "trial.t1", while an empty
    // name leaves "trial". The attribute is shown in lower case, and a data message shows a
    // sentence built around its path.
    const Row rows[] = {
        {{"trial.t1", "validresponse", "a<b>&c"}, ":/images/error.png"},
        {{"trial", "", "obsolete"}, ":/images/warning.png"},
        {{"unknown", "", "File not found."}, ":/images/error.png"},
        {{"unknown", "", "note"}, ":/images/message.png"},
        {{"unknown", "",
          "The data were saved to /tmp/run/results.ardat. Double-click to open this file."},
         ":/images/data.png"},
    };
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(QStringList({cell(row, 1), cell(row, 2), cell(row, 3)}), rows[row].cells) << row;
        EXPECT_EQ(icon(row), QPixmap(QString::fromLatin1(rows[row].icon)).toImage()) << row;
        // Two null images are equal, so a picture missing from the resources would pass the
        // comparison above; this check rules that out.
        EXPECT_FALSE(icon(row).isNull()) << row;
        EXPECT_EQ(list.model()->index(row, 3).data(Qt::ToolTipRole).toString(), cell(row, 3)) << row;
    }
    EXPECT_FALSE(list.model()->index(0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), "Attribute");
    // The hint adds 6 pixels to the icon in each direction, so a 16 by 16 icon would ask for 22 by
    // 22.
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::SizeHintRole).toSize(),
              QPixmap(":/images/error.png").size() + QSize(6, 6));
    // This role gives the whole message from a cell of any column, here the attribute's. The
    // stored attribute keeps its capitals, although the cell shows "validresponse".
    const QVariant whole = list.model()->index(0, 2).data(MessageListModel::RuntimeMessageRole);
    EXPECT_STREQ(whole.metaType().name(), "RuntimeMessage");
    EXPECT_EQ(whole.value<RuntimeMessage>().attribute(), "ValidResponse");
}

TEST_F(MessagePanelsTest, OutputShowsEveryMessageAsEscapedHtml)
{
    send(RuntimeMessageKind::ScriptError, "a<b>&c", "trial", "t1", "ValidResponse");
    send(RuntimeMessageKind::ScriptWarning, "\"old\"", "trial");
    send(RuntimeMessageKind::ScriptBold, "Heading <1>");
    send(RuntimeMessageKind::Data, "/tmp/run/results.ardat");
    send(RuntimeMessageKind::Text, "last");
    // The browser's plain text is the HTML after rendering, so correctly escaped text reads back
    // as it was sent. The prefix names the attribute but not the element, and the data message
    // leaves an empty paragraph.
    EXPECT_EQ(outputLines(),
              QStringList({"ERROR /ValidResponse: a<b>&c", "WARNING: \"old\"", "Heading <1>", "", "last"}));
    // Looks at the markup itself, where "<", ">" and "&" must already be entities.
    EXPECT_EQ(OutputDockWidget::formatMessage(RuntimeMessage(arvella::RuntimeMessage(
                  RuntimeMessageKind::ScriptError, "a<b>&c", shelltest::elementTypeCode("trial"), "t1", "ValidResponse"))),
              "ERROR /ValidResponse: a&lt;b&gt;&amp;c");
    // The text is escaped before the bold tags are put around it; the other way round, the tags
    // would be shown as text.
    EXPECT_EQ(OutputDockWidget::formatMessage(
                  RuntimeMessage(arvella::RuntimeMessage(RuntimeMessageKind::ScriptBold, "x&y"))),
              "<b>x&amp;y</b>");
}

TEST_F(MessagePanelsTest, AStartingRunEmptiesBothPanels)
{
    send(RuntimeMessageKind::ScriptError, "bad", "trial", "t1", "x");
    ASSERT_EQ(list.model()->rowCount(), 1);
    emit proxy->startRuntimeExecution();
    EXPECT_EQ(list.model()->rowCount(), 0);
    // outputLines would not do here, because splitting an empty string gives a list with one empty
    // entry.
    EXPECT_TRUE(output.browser()->toPlainText().isEmpty());
    send(RuntimeMessageKind::Text, "again");
    // The first message after clearing must start at the top, with no blank paragraph left over.
    EXPECT_EQ(outputLines(), QStringList({"again"}));
}

TEST_F(MessagePanelsTest, ActivatingARowGoesToItsElementOrOpensItsDataFile)
{
    // The document that ran attaches itself to its messages, as a controller does.
    const DocumentInfoPointer document(new DocumentInfo);
    // The slot takes the message by reference, so it can change it before the panels receive it.
    // The connection lasts for one send only, which leaves the two later rows without a document.
    const auto decorated = QObject::connect(proxy, &ARRuntimeProxy::decorate,
                                            [&document](RuntimeMessage& message) { message.setDocumentInfo(document); });
    send(RuntimeMessageKind::ScriptError, "bad", "trial", "t1", "ValidResponse");
    QObject::disconnect(decorated);
    send(RuntimeMessageKind::Data, "/tmp/run/results.ardat");
    send(RuntimeMessageKind::ScriptError, "undecorated", "trial", "", "");
    QSignalSpy positions(&list, &MessageListDockWidget::goToPosition);
    QSignalSpy files(&list, &MessageListDockWidget::goToFile);

    // Emitting the view's signal stands in for a double-click. The three activations use columns
    // 3, 2 and 0, since the row alone decides. A data row sends its bare path, not the sentence it
    // displays.
    emit list.view()->activated(list.model()->index(1, 3));
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), "/tmp/run/results.ardat");
    EXPECT_EQ(positions.count(), 0);

    emit list.view()->activated(list.model()->index(0, 2));
    ASSERT_EQ(positions.count(), 1);
    const auto position = positions.at(0).at(0).value<DocumentPosition>();
    EXPECT_EQ(position.kind(), 3);
    EXPECT_EQ(position.elementName(), "trial.t1");
    EXPECT_EQ(position.attributeName(), "ValidResponse");
    EXPECT_EQ(position.documentInfo(), document);

    // A message that no document decorated names no document; its element is the type alone.
    emit list.view()->activated(list.model()->index(2, 0));
    ASSERT_EQ(positions.count(), 2);
    EXPECT_EQ(positions.at(1).at(0).value<DocumentPosition>().documentInfo(), DocumentInfoPointer());
    EXPECT_EQ(positions.at(1).at(0).value<DocumentPosition>().elementName(), "trial");

    // Go To acts on the current row, and on nothing without one.
    list.view()->setCurrentIndex(QModelIndex());
    list.actions().at(0)->trigger();
    // Two positions and one file were counted before, so a total of 3 means that the trigger sent
    // nothing.
    EXPECT_EQ(positions.count() + files.count(), 3);
    list.view()->setCurrentIndex(list.model()->index(1, 0));
    list.actions().at(0)->trigger();
    EXPECT_EQ(files.count(), 2);
}

TEST_F(MessagePanelsTest, CopyPutsTheRawTextOnTheClipboard)
{
    send(RuntimeMessageKind::ScriptError, "bad value", "trial", "t1", "x");
    send(RuntimeMessageKind::Data, "/tmp/run/results.ardat");
    // Guards the access by index below; the actions are Go To at 0 and Copy at 1.
    ASSERT_EQ(list.actions().size(), 2);
    QAction* copy = list.actions().at(1);
    EXPECT_EQ(copy->text(), "&Copy");
    // For the data row the clipboard must get the path alone, not the sentence shown in the list.
    for (const auto& [row, text] : {std::pair{0, QString("bad value")}, std::pair{1, QString("/tmp/run/results.ardat")}}) {
        list.view()->setCurrentIndex(list.model()->index(row, 0));
        copy->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

TEST_F(MessagePanelsTest, DraggedRowsAreTabSeparatedTextOrTheDataFiles)
{
    send(RuntimeMessageKind::ScriptError, "a<b>&c", "trial", "t1", "ValidResponse");
    send(RuntimeMessageKind::Message, "note");
    send(RuntimeMessageKind::Data, "/tmp/run/results.ardat");
    MessageListModel* model = list.model();
    EXPECT_EQ(model->mimeTypes(), QStringList({"text/uri-list", "text/plain", "text/tab-separated-values"}));
    // Compared for equality, so an extra flag such as editable or drop-enabled would fail too.
    EXPECT_EQ(model->flags(model->index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);

    // Every column of a row is dragged; each row gives one line.
    const std::unique_ptr<QMimeData> text(model->mimeData(
        {model->index(0, 0), model->index(0, 3), model->index(1, 1), model->index(5, 0)}));
    ASSERT_NE(text, nullptr);
    // Four indexes give two lines: both cells of row 0 merge into one, and row 5 does not exist,
    // so its index is invalid and is skipped. The type is written as a number, the attribute keeps
    // its capitals, and the last line also ends with CRLF.
    const QString expected = "Type\tElement\tAttribute\tMessage\r\n2\ttrial.t1\tValidResponse\ta<b>&c\r\n"
                             "4\tunknown\t\tnote\r\n";
    EXPECT_EQ(text->text(), expected);
    EXPECT_EQ(text->data("text/tab-separated-values"), expected.toUtf8());
    EXPECT_FALSE(text->hasUrls());

    // One data row turns the whole drag into file URLs, and the error row selected with it is left
    // out. The caller owns the returned object, hence the unique_ptr.
    const std::unique_ptr<QMimeData> files(model->mimeData({model->index(0, 0), model->index(2, 0)}));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/run/results.ardat")});
    EXPECT_EQ(files->formats(), QStringList({"text/uri-list"}));

    // Row 7 does not exist, so no row remains and there is no object at all, rather than an empty
    // one.
    EXPECT_EQ(model->mimeData({model->index(7, 0)}), nullptr);
}

// Records the pop-up menus instead of running them.
class RecordingMessageList : public MessageListDockWidget
{
public:
    QList<QStringList> menus;

protected:
    void popUpMenu(const QList<QAction*>& actions, const QPoint&) override
    {
        QStringList texts;
        for (QAction* action : actions)
            texts << action->text();
        menus << texts;
    }
};

TEST_F(MessagePanelsTest, ContextMenuOnlyOverARowWhichBecomesCurrent)
{
    // This panel is not connected to the proxy, so messages are handed to processMessage directly.
    RecordingMessageList panel;
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.processMessage(RuntimeMessage(arvella::RuntimeMessage(RuntimeMessageKind::Message, "one")));
    panel.processMessage(RuntimeMessage(arvella::RuntimeMessage(RuntimeMessageKind::Message, "two")));
    const QRect second = panel.view()->visualRect(panel.model()->index(1, 3));
    // A point 40 pixels below the last row lies in the empty part of the view, where no menu may
    // appear.
    emit panel.view()->customContextMenuRequested(QPoint(second.center().x(), second.bottom() + 40));
    EXPECT_TRUE(panel.menus.isEmpty());
    emit panel.view()->customContextMenuRequested(second.center());
    ASSERT_EQ(panel.menus.size(), 1);
    EXPECT_EQ(panel.menus[0], QStringList({"Go To", "&Copy"}));
    // Emitting the signal does not move the current row as a real click might, so the panel has to
    // do it. Go To and Copy act on the current row and would otherwise miss the one under the
    // pointer.
    EXPECT_EQ(panel.view()->currentIndex().row(), 1);
}

TEST_F(MessagePanelsTest, GoToKeyActsInTheListAndFindNextElsewhere)
{
    // The main window's find actions and the message list share Ctrl+G.
    QMainWindow window;
    auto* editor = new QTextEdit;
    window.setCentralWidget(editor);
    // Declared after the window on purpose: it is destroyed first and leaves the window's
    // children, whereas a window destroyed first would delete this stack object itself.
    SearchReplaceWidget bar(&window);
    bar.setSearchText("x");
    window.addAction(bar.actionFindNext());
    auto* panel = new MessageListDockWidget(&window);
    window.addDockWidget(Qt::BottomDockWidgetArea, panel);
    panel->processMessage(RuntimeMessage(
        arvella::RuntimeMessage(RuntimeMessageKind::ScriptError, "bad", shelltest::elementTypeCode("trial"), "t1", "x")));
    window.show();
    window.activateWindow();
    // Shortcuts fire only in the active window, so being visible is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy findNext(&bar, &SearchReplaceWidget::findNext);
    QSignalSpy positions(panel, &MessageListDockWidget::goToPosition);

    panel->view()->setFocus();
    panel->view()->setCurrentIndex(panel->model()->index(0, 0));
    QTest::keyClick(panel->view(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(positions.count(), 1);

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
    // The spy has been counting since before the first key press. Had that press in the list also
    // triggered Find Next, the count would now be 2 and the wait would time out.
    EXPECT_TRUE(findNext.count() == 1 || findNext.wait(5000));
    EXPECT_EQ(positions.count(), 1);
}

TEST_F(MessagePanelsTest, TabifiedPanelsCarryTheirIconsOnTheirTabs)
{
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    const shelltest::TabifiedPanels panels(window);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    for (ARDockWidget* dock : panels.all())
        dock->updateTabIcon();

    // Looks for the bar that holds three tabs, one for each panel; the loop below relies on that
    // number.
    QTabBar* bar = shelltest::panelTabBar(window, 3);
    ASSERT_NE(bar, nullptr);
    const std::pair<const char*, ARDockWidget*> tabs[] = {
        {"Message List", panels.messages}, {"Output", panels.output}, {"Search Results", panels.results}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->tabText(i), tabs[i].first);
        // Icons have no equality operator, so both are rendered at 16 pixels and compared as
        // images.
        EXPECT_EQ(bar->tabIcon(i).pixmap(16).toImage(), tabs[i].second->tabIcon().pixmap(16).toImage()) << i;
        EXPECT_FALSE(bar->tabIcon(i).isNull()) << i;
    }
    // What the user sees: the tab bar drawn with the list's red mark and the magnifier's glass.
    const QImage picture = bar->grab().toImage();
    EXPECT_TRUE(shelltest::holdsColor(picture, QColor(200, 40, 40)));
    EXPECT_TRUE(shelltest::holdsColor(picture, QColor(190, 220, 250)));
}

} // namespace

namespace {

// Makes a result whose hits differ only in document, line and text; the other two position
// arguments are fixed.
SearchResult hit(const DocumentInfoPointer& document, int line, const QString& text)
{
    return SearchResult{DocumentPosition::fromMatch(document, line, 0, 3), text};
}

TEST(SearchResultsPanelTest, NewResultsReplaceTheListAndActivationGivesTheRowsPosition)
{
    // Must precede the panel, which is a widget and needs the application.
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    SearchResultsDockWidget panel;
    EXPECT_EQ(panel.windowTitle(), "Search Results");
    EXPECT_TRUE(panel.view()->isHeaderHidden());
    SearchResultsModel* model = panel.model();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Text");

    const DocumentInfoPointer document(new DocumentInfo);
    panel.setSearchResults({hit(document, 1, "1: trial t1"), hit(document, 4, "4: trial t2")});
    // The second call brings three results after two, so a count of 3 and not 5 shows that the old
    // ones were replaced.
    panel.setSearchResults({hit(document, 7, "7: trial t3"), hit(document, 9, "9: trial t4"),
                            hit(document, 12, "12: trial t5")});
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "7: trial t3");
    EXPECT_EQ(model->index(2, 0).data().toString(), "12: trial t5");
    // Row 3 is one past the end, so its index is invalid and yields no data. The next two checks
    // keep the model a flat list, in which a row has no children.
    EXPECT_FALSE(model->index(3, 0).data().isValid());
    EXPECT_FALSE(model->index(0, 0, model->index(0, 0)).isValid());
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);

    QSignalSpy activated(&panel, &SearchResultsDockWidget::searchResultActivated);
    emit panel.view()->activated(model->index(1, 0));
    ASSERT_EQ(activated.count(), 1);
    const auto position = activated.at(0).at(0).value<DocumentPosition>();
    EXPECT_EQ(position.kind(), 4);
    EXPECT_EQ(position.matchLine(), 9);
    EXPECT_EQ(position.documentInfo(), document);

    panel.clear();
    EXPECT_EQ(model->rowCount(), 0);
}

} // namespace
