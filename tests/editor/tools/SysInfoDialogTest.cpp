/*
 * Checks the system information dialog's HTML table and its copy button against made-up system
 * facts. The fixture writes the facts into the simulated system and has the process-wide Computer
 * collect them again, since the dialog's rows come from there and from a display object. The three
 * tests differ in that display object: none exists beforehand and the dialog uses a temporary one,
 * one already exists and must survive, or none can be started.
 */
#include "editor/tools/SysInfoDialog.h"

#include "engine/display/GraphicsBase.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/host/Computer.h"
#include "engine/native/host/EngineHost.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/present/Presenter.h"
#include "platform/present/SimPresenter.h"
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>

using namespace arvella;

namespace {

class SysInfoDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        platform::SimSystemInfo& system = platform::simSystemInfo();
        // Clears what earlier tests set, before this test's own facts go in.
        system.reset();
        // Total first, then available, both in bytes; divided by 1024 they give the 2000 KB and
        // 1000 KB of the memory row.
        system.setMemoryStatus({2000 * 1024, 1000 * 1024});
        system.setCpuSpeedMhz(3200);
        // 1000 ms divided by 10,000,000 ticks is 0.0001 ms per tick, the value expected in the
        // timer row.
        system.setTimerResolutionMs(1000.0 / 10'000'000.0); // a 10 MHz counter
        platform::NetworkAdapter adapter;
        adapter.name = QStringLiteral("eth0");
        adapter.hardwareAddress = QByteArray::fromHex("02005e100001");
        // The markup in the address is deliberate: it must reach the table as text, not as a tag.
        adapter.ipv4Addresses = {QStringLiteral("10.1.2.3<b>")};
        system.setNetworkAdapters({adapter});
        // The process's computer reads the facts again.
        Computer::instance().collect();
    }
    void TearDown() override
    {
        platform::setPresenterFactoryForTesting(nullptr);
        // The reset must come before collect(), or Computer would keep this test's facts for the
        // tests that follow.
        platform::simSystemInfo().reset();
        Computer::instance().collect();
    }

    // The (label, value) rows of the table, as texts.
    static QList<QPair<QString, QString>> rows(const QString& html)
    {
        QList<QPair<QString, QString>> found;
        // The lazy groups stop at the first closing tag; greedy ones could swallow several rows
        // standing on one line. The pattern depends on the dialog's exact markup, so a changed
        // cell layout yields no rows here.
        static const QRegularExpression row(QStringLiteral("<b>(.*?)</b></td><td>(.*?)</td>"));
        for (auto match = row.globalMatch(html); match.hasNext();) {
            const auto next = match.next();
            found.append({next.captured(1), next.captured(2)});
        }
        return found;
    }
};

TEST_F(SysInfoDialogTest, TheFourteenRowsInOrderFromTheEnginesObjects)
{
    // With no current display object, the dialog has to provide one itself, which is the case
    // tested here.
    ASSERT_EQ(GraphicsBase::current(), nullptr);
    SysInfoDialog dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SysInfoDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Information"));
    // The dialog's own display object is gone again.
    EXPECT_EQ(GraphicsBase::current(), nullptr);

    const QList<QPair<QString, QString>> table = rows(dialog.infoHtml());
    const QStringList labels = {"Version: ", "Build Date: ", "Build Time: ", "Platform: ", "CPU Speed: ",
                                "Memory: ", "Timer resolution: ", "IP address: ", "MAC address: ",
                                "Graphics Engine: ", "Color resolution: ", "Display mode: ", "Refresh Rate: ",
                                "Videosync support: "};
    // An ASSERT, because the lines below index the table by row number.
    ASSERT_EQ(table.size(), labels.size()) << dialog.infoHtml().toStdString();
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(table[i].first, labels[i]);
    EXPECT_EQ(table[0].second, QStringLiteral("4.0.10.0 64bit (build 2663)"));
    EXPECT_EQ(table[1].second, QStringLiteral("Dec  1 2016"));
    // Taken from Computer instead of a fixed text, and escaped the same way as the table's value.
    EXPECT_EQ(table[3].second, Computer::instance().osVersionName().toHtmlEscaped());
    EXPECT_EQ(table[4].second, QStringLiteral("3200"));
    EXPECT_EQ(table[5].second, QStringLiteral("1000 KB available of 2000 KB total"));
    EXPECT_EQ(table[6].second, QStringLiteral("0.0001000000000000000 milliseconds"));
    // System texts are escaped.
    EXPECT_EQ(table[7].second, QStringLiteral("10.1.2.3&lt;b&gt;"));
    EXPECT_EQ(table[8].second, QStringLiteral("02-00-5E-10-00-01"));
    EXPECT_EQ(table[9].second, QStringLiteral("OpenGL"));
    EXPECT_EQ(table[10].second, QStringLiteral("32 bits per pixel"));
    EXPECT_EQ(table[11].second, QStringLiteral("1920 x 1080"));
    // Only the unit is checked, not the rate itself.
    EXPECT_TRUE(table[12].second.endsWith(QStringLiteral(" Hz")));
    EXPECT_FALSE(table[13].second.isEmpty());
    EXPECT_TRUE(dialog.infoHtml().contains(QStringLiteral("width=\"50%\"")));
    EXPECT_TRUE(dialog.infoHtml().endsWith(QStringLiteral("</table></body></html>")));

    auto* copy = dialog.findChild<QPushButton*>(QStringLiteral("copyInfoButton"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("&Copy Info"));
    // Emptied first, so that whatever is found afterwards was put there by the click.
    QApplication::clipboard()->clear();
    copy->click();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains(QStringLiteral("1000 KB available of 2000 KB total")));
    // The plain text form must carry the table too, for programs that paste without HTML.
    EXPECT_TRUE(data->text().contains(QStringLiteral("4.0.10.0 64bit (build 2663)")));
    EXPECT_TRUE(data->text().contains(QStringLiteral("Graphics Engine: ")));
}

TEST_F(SysInfoDialogTest, TheEnginesOwnDisplayIsAskedAndKept)
{
    // Constructing the display makes it the current one, which the next line confirms. It lives on
    // the stack, so the dialog must not delete it.
    Direct2DGraphics display(hostRunContext());
    ASSERT_EQ(GraphicsBase::current(), &display);
    {
        // The inner scope destroys the dialog before the display is checked again.
        SysInfoDialog dialog(nullptr);
        EXPECT_EQ(rows(dialog.infoHtml()).size(), 14);
    }
    // Still the current display, and alive (the sanitizer would see a second deletion).
    EXPECT_EQ(GraphicsBase::current(), &display);
    EXPECT_EQ(display.rendererName(), QStringLiteral("OpenGL"));
}

TEST_F(SysInfoDialogTest, WithoutADisplayObjectTheTextIsEmpty)
{
    // Installed before the dialog is made, so that the display it tries to start fails. TearDown
    // removes the factory again.
    platform::setPresenterFactoryForTesting([] {
        auto presenter = std::make_unique<platform::SimPresenter>(platform::clock());
        presenter->setStartFailure(QStringLiteral("no display"));
        return presenter;
    });
    SysInfoDialog dialog(nullptr);
    EXPECT_TRUE(dialog.infoHtml().isEmpty());
    QApplication::clipboard()->clear();
    // Copying an empty text must still work: the clipboard then holds data whose text and HTML are
    // both empty.
    dialog.copyInfo();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->text().isEmpty());
    EXPECT_TRUE(data->html().isEmpty());
}

} // namespace
