#include "engine/native/host/CapabilitiesReport.h"

#include "engine/display/GraphicsBase.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

// Xlib's macros collide with Qt's names: it comes last.
#include <X11/Xlib.h>

using namespace arvella;

namespace {

std::vector<RuntimeMessage> g_sent;

void recordMessage(const RuntimeMessage& message)
{
    g_sent.push_back(message);
}

// "Kind: text" of each line; the line feeds a message carries are flattened to blanks.
QStringList lines(const QList<RuntimeMessage>& messages)
{
    QStringList texts;
    for (const RuntimeMessage& message : messages)
        texts << message.kindName() + QStringLiteral(": ") + message.text();
    return texts;
}

// A machine on which nothing spoils timing: the lines that follow only from the fields a case
// changes.
SystemCapabilities goodMachine()
{
    SystemCapabilities facts;
    facts.counterFrequency = 10'000'000;
    facts.colorDepth = 32;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    facts.refreshRate = 60;
    facts.verticalBlankMode = vblankmode::WaitForVerticalBlank;
    facts.physicalWidthMm = 510;
    facts.physicalHeightMm = 287;
    facts.x11Session = true;
    facts.compositor = 0;
    facts.realTimePriority = true;
    return facts;
}

const QStringList GoodLines = {
    QStringLiteral("Text: "),
    QStringLiteral("ScriptBold: Checking system capabilities... "),
    QStringLiteral("Text: Timer resolution: 0.0001000000000000000 milliseconds "),
    QStringLiteral("Text: Color resolution: 32 bits per pixel "),
    QStringLiteral("Text: Display mode: 1920 x 1080 "),
    QStringLiteral("Text: Refresh Rate: 60 Hz "),
    QStringLiteral("Text: Videosync support: WaitForVerticalBlank mode. "),
};

} // namespace

TEST(CapabilitiesReport, LinesFollowTheFacts)
{
    using Change = void (*)(SystemCapabilities&);
    struct Case
    {
        const char* name;
        Change change;
        // Replaced lines by index, then lines appended behind the standard ones.
        std::vector<std::pair<int, QString>> replaced;
        QStringList appended;
    };
    const Case cases[] = {
        {"good machine", [](SystemCapabilities&) {}, {}, {}},
        {"coarse timer", [](SystemCapabilities& f) { f.counterFrequency = 64; },
         {{2, QStringLiteral("ScriptWarning: Timer resolution: 15.6250000000000000000 milliseconds ")}}, {}},
        {"exactly 1 ms", [](SystemCapabilities& f) { f.counterFrequency = 1000; },
         {{2, QStringLiteral("Text: Timer resolution: 1.0000000000000000000 milliseconds ")}}, {}},
        {"no counter", [](SystemCapabilities& f) { f.counterFrequency = 0; },
         {{2, QStringLiteral("ScriptWarning: Timer resolution not available ")}}, {}},
        {"16-bit mode", [](SystemCapabilities& f) { f.colorDepth = 16; },
         {{3, QStringLiteral("Text: Color resolution: 16 bits per pixel ")}}, {}},
        {"4-bit mode", [](SystemCapabilities& f) { f.colorDepth = 4; },
         {{3, QStringLiteral("ScriptWarning: Color resolution: 4 bits per pixel ")}}, {}},
        {"no height", [](SystemCapabilities& f) { f.screenHeight = 0; },
         {{4, QStringLiteral("ScriptWarning: Display mode not available ")}}, {}},
        {"0 Hz", [](SystemCapabilities& f) { f.refreshRate = 0; },
         {{5, QStringLiteral("ScriptWarning: Refresh Rate is unknown. Use 'refreshrate' command. ")}}, {}},
        {"swap throttling", [](SystemCapabilities& f) { f.verticalBlankMode = vblankmode::NotSupported; },
         {{6, QStringLiteral("ScriptWarning: Videosync not supported. ")}},
         {QStringLiteral("ScriptWarning: Vertical blank falls back to swap throttling. ")}},
        {"status mode", [](SystemCapabilities& f) { f.verticalBlankMode = vblankmode::GetVerticalBlankStatus; },
         {{6, QStringLiteral("Text: Videosync support: GetVerticalBlankStatus mode. ")}}, {}},
        {"dxgi mode", [](SystemCapabilities& f) { f.verticalBlankMode = vblankmode::DxgiWaitForVBlank; },
         {{6, QStringLiteral("Text: Videosync support: DXGIWaitForVBlankMode. ")}}, {}},
        {"not X11", [](SystemCapabilities& f) { f.x11Session = false; f.compositor = -1; }, {},
         {QStringLiteral("ScriptWarning: Not an X11 session: vertical blanks cannot be waited for reliably. ")}},
        {"compositor", [](SystemCapabilities& f) { f.compositor = 1; }, {},
         {QStringLiteral("ScriptWarning: A compositor is running: frames may be shown one refresh or more late. ")}},
        {"no real time", [](SystemCapabilities& f) { f.realTimePriority = false; }, {},
         {QStringLiteral("ScriptWarning: Real-time priority was refused: other programs may delay the run. ")}},
        {"simulated platform: the host's conditions do not matter",
         [](SystemCapabilities& f) {
             f.simulatedTiming = true;
             f.x11Session = false;
             f.compositor = 1;
             f.realTimePriority = false;
         },
         {}, {QStringLiteral("Text: Simulated platform: frames follow a virtual clock and vertical blank. ")}},
        {"no physical size", [](SystemCapabilities& f) { f.physicalWidthMm = 0; }, {},
         {QStringLiteral("ScriptWarning: Physical screen size is unknown: lengths in cm, in and mm give 0 pixels. ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemCapabilities facts = goodMachine();
        c.change(facts);
        QStringList expected = GoodLines;
        for (const auto& [index, line] : c.replaced)
            expected[index] = line;
        expected << c.appended;
        const QList<RuntimeMessage> messages = systemCapabilityMessages(facts);
        EXPECT_EQ(lines(messages).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        for (const RuntimeMessage& message : messages) {
            EXPECT_EQ(message.elementType(), -1);
            EXPECT_TRUE(message.elementName().isEmpty());
            EXPECT_TRUE(message.attribute().isEmpty());
        }
    }

    // An unknown vertical-blank mode has no line of its own.
    SystemCapabilities odd = goodMachine();
    odd.verticalBlankMode = 7;
    EXPECT_EQ(systemCapabilityMessages(odd).size(), GoodLines.size() - 1);
}

// The report on the simulated display: its facts, and the refresh-rate warning when it reports
// 0 Hz. The machine's own conditions (session, priority) follow the standard lines.
TEST(CapabilitiesReport, ReportsTheSimulatedDisplay)
{
    // The current script, whose run records every message.
    arvella::testing::MessageCapture capture{&recordMessage};
    g_sent.clear();
    platform::SimClock clock;
    platform::setClockForTesting(&clock);
    struct Case
    {
        double hz;
        double physicalWidth;
        const char* refreshLine;
        const char* videosyncLine;
        bool sizeWarning;
    };
    const Case cases[] = {
        {60.0, 510.0, "Text: Refresh Rate: 60 Hz ", "Text: Videosync support: WaitForVerticalBlank mode. ", false},
        {0.0, 0.0, "ScriptWarning: Refresh Rate is unknown. Use 'refreshrate' command. ", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        auto presenter = std::make_unique<platform::SimPresenter>(clock, c.hz);
        platform::DisplayFacts facts = platform::SimPresenter::defaultDisplayFacts();
        facts.refreshRate = c.hz;
        facts.physicalSizeMm.setWidth(c.physicalWidth);
        presenter->setDisplayFacts(facts);
        auto display = std::make_unique<Direct2DGraphics>(capture.context, std::move(presenter));
        display->initialize();
        g_sent.clear();
        reportSystemCapabilities();

        QList<RuntimeMessage> sent(g_sent.begin(), g_sent.end());
        const QStringList got = lines(sent);
        ASSERT_GE(got.size(), 7) << got.join(u'\n').toStdString();
        const double resolution = 1000.0 / double(platform::performanceFrequency());
        EXPECT_EQ(got.at(2).toStdString(),
                  QStringLiteral("Text: Timer resolution: %1 milliseconds ")
                      .arg(QString::number(resolution, 'f', 19)).toStdString());
        EXPECT_EQ(got.at(4).toStdString(), "Text: Display mode: 1920 x 1080 ");
        EXPECT_EQ(got.at(5).toStdString(), c.refreshLine);
        if (c.videosyncLine) {
            EXPECT_EQ(got.at(6).toStdString(), c.videosyncLine);
        }
        EXPECT_EQ(got.contains(QStringLiteral(
                      "ScriptWarning: Physical screen size is unknown: lengths in cm, in and mm give 0 pixels. ")),
                  c.sizeWarning);
        // None is an execution error: nothing of the report reaches the log.
        for (const RuntimeMessage& message : sent)
            EXPECT_NE(message.kind(), RuntimeMessageKind::ExecutionError);
    }
    platform::setClockForTesting(nullptr);
}

// The compositor check against a private X server: free at first, then owned by a window that
// claims the compositing manager's selection, as a compositor does.
TEST(CapabilitiesReport, CompositorIsTheOwnerOfTheManagerSelection)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    const QByteArray name = server.display();
    // Held open throughout: Xvfb resets when its last client leaves and refuses connections for
    // a moment while it does.
    Display* connection = XOpenDisplay(name.constData());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(compositorState(name.constData()), 0);

    const Window owner = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1,
                                             0, 0, 0);
    const Atom selection = XInternAtom(connection, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(connection, selection, owner, CurrentTime);
    XSync(connection, False);
    EXPECT_EQ(compositorState(name.constData()), 1);
    XDestroyWindow(connection, owner);
    XCloseDisplay(connection);

    // No server at all.
    EXPECT_EQ(compositorState(":999"), -1);
}
