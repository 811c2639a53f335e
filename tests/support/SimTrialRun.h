#pragma once

// The base of the tests that run whole trials on the simulated platform: a run window offscreen,
// the engine's renderer over the simulated display at the refresh rate the test chooses, the
// device input and the response collection of a run, and a script built from text. Keys and mouse
// messages arrive at set instants of trial time; the presenter's frame log, the stimuli's onsets
// and the trial's results say what happened.
//
// Trial time 0 is the instant run starts, which is also vertical blank 0 of the display: a trial
// time of t ms is t x 10,000 counts after it.

#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/devices/Input.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace arvella::testsupport {

class SimTrialRun : public SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        arvella::testing::g_sent.clear();
    }
    void TearDown() override
    {
        close();
        restoreRunEnvironment();
    }

    // Makes the run's objects: the renderer over a simulated display of rate Hz (display made
    // first, as a run does, so that the defaults read its refresh rate), the run window, the device
    // input and the response collection; frame loop as the run context says.
    void open(double rate, bool presenterLoop, std::unique_ptr<Direct2DGraphics> renderer = nullptr)
    {
        close();
        context.stopFlags().clear();
        context.setUsesPresenterLoop(presenterLoop);
        context.setSimulatedRunQuery([this] { return simulated; });
        context.setHotKeyHandler([this](quint64 id, qint64 lParam) {
            return devices != nullptr && devices->handleHotKey(quintptr(id), qintptr(lParam));
        });
        context.setThreadMessageHandler([this](platform::RunMessage& message) {
            return devices != nullptr && devices->handleThreadMessage(message);
        });
        if (renderer) {
            display = std::move(renderer);
        } else {
            auto presenter = std::make_unique<platform::SimPresenter>(clock, rate, clock.counts());
            display = std::make_unique<Direct2DGraphics>(context, std::move(presenter));
        }
        ASSERT_TRUE(display->initialize()) << messages().join(u'\n').toStdString();
        {
            // The controls are chosen as the window is made: the Qt widgets for a test that looks
            // at them, the simulated ones otherwise.
            const QByteArray backend = qgetenv("ARVELLA_PLATFORM");
            if (qtControls)
                qputenv("ARVELLA_PLATFORM", "real");
            window = std::make_unique<RunWindow>(context);
            if (qtControls)
                qputenv("ARVELLA_PLATFORM", backend);
        }
        ASSERT_TRUE(window->create());
        ASSERT_TRUE(display->open()) << messages().join(u'\n').toStdString();
        devices = std::make_unique<DeviceInput>(context);
        ASSERT_TRUE(devices->initialize(window.get()));
        input = std::make_unique<Input>(context, *devices);
        DeviceInputPeers peers;
        peers.trialInput = input.get();
        devices->setPeers(peers);
    }

    void close()
    {
        if (devices)
            devices->setPeers(DeviceInputPeers());
        input.reset();
        devices.reset();
        display.reset();
        window.reset();
        script.reset();
    }

    // A fresh script of the text (built after the display, as a run builds it); declare may make
    // elements of the test's own classes first (the built-in ones it makes are taken as they are).
    bool build(const QString& text, const std::function<void(Script&)>& declare = {})
    {
        script.reset();
        script = Script::create(&context);
        if (declare)
            declare(*script);
        script->createBuiltInElements();
        const QString path = QDir(runtimePath()).filePath(QStringLiteral("trial.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        arvella::testing::g_sent.clear();
        return script->buildScript(path, text);
    }
    Trial* trial(const char* name = "t") const
    {
        return dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    Stimulus* stimulus(const char* name) const
    {
        return Stimulus::fromElement(script->findStimulus(QLatin1String(name)));
    }

    // The simulated display (the renderer owns it).
    platform::SimPresenter& presenter() const
    {
        return static_cast<platform::SimPresenter&>(display->presenter());
    }

    // Trial time starts now, at a vertical blank, with an empty frame log and no message sent.
    // Call it before the input of the trial is scheduled.
    void startTrialTime()
    {
        arvella::testing::g_sent.clear();
        start = clock.counts();
        presenter().setPhase(start);
        presenter().frameLog().clear();
    }
    qint64 countsAt(double ms) const { return start + qint64(ms * 10'000.0); }
    // Trial time of a counter reading: whole ms, or with four decimals when between them.
    QString msText(qint64 counts) const
    {
        const qint64 offset = counts - start;
        if (offset % 10'000 == 0)
            return QString::number(offset / 10'000);
        return QString::number(double(offset) / 10'000.0, 'f', 4);
    }
    QString nowText() const { return msText(clock.counts()); }

    // A key pressed and released at trial time ms, as the window system delivers it.
    void keyAt(double ms, Qt::Key key = Qt::Key_Space, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clock.schedule(countsAt(ms), [this, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &release);
        });
    }
    // A mouse message of the run window at trial time ms.
    void mouseAt(double ms, quint32 id, int x, int y)
    {
        clock.schedule(countsAt(ms), [id, x, y] {
            platform::RunMessage message;
            message.id = id;
            message.lParam = platform::packPoint(x, y);
            message.windowInput = true;
            platform::runQueue().post(std::move(message));
        });
    }

    // Runs the trial from now, which must be trial time 0 (startTrialTime, then the keys);
    // whether it succeeded. The run may not take a minute of real time.
    bool runTrial(Trial& t, qint32 trialNumber = 1)
    {
        using namespace std::chrono_literals;
        platform::RealTimeWatchdog watchdog(60s, QStringLiteral("a trial run"));
        EXPECT_EQ(clock.counts(), start) << "trial time 0 is the start of the run";
        return t.run(1, trialNumber);
    }

    // The frame log since trial time 0: "present>onset" per frame.
    QString frameLog() const
    {
        QStringList frames;
        for (const platform::FrameRecord& record : presenter().frameLog().records())
            frames << msText(record.presentTime) + QLatin1Char('>') + msText(record.onsetTime);
        return frames.join(u' ');
    }
    // "name:onset" for each stimulus, its onsets joined by "/", "-" without one.
    QString onsets(std::initializer_list<const char*> names) const
    {
        QStringList parts;
        for (const char* name : names) {
            Stimulus* s = stimulus(name);
            QStringList values;
            if (s != nullptr) {
                for (qint64 onset : s->onsets())
                    values << QString::number(onset);
            }
            parts << QLatin1String(name) + QLatin1Char(':') +
                         (values.isEmpty() ? QStringLiteral("-") : values.join(u'/'));
        }
        return parts.join(u' ');
    }

    // The messages sent, "kind: text" with the text's ends trimmed, one a line.
    std::string sent() const { return messages().join(u'\n').toStdString(); }
    QStringList messages() const
    {
        QStringList list;
        for (const RuntimeMessage& message : arvella::testing::g_sent)
            list << message.kindName() + QStringLiteral(": ") + message.text().trimmed();
        return list;
    }

    arvella::testing::CapturingContext context;
    // Whether the run is a simulated one (monkey or fast).
    bool simulated = false;
    // Whether the run window gets real push buttons and edit boxes (Qt widgets, offscreen), whose
    // pictures a test can capture, rather than the simulated controls. Set before open.
    bool qtControls = false;
    std::unique_ptr<Direct2DGraphics> display;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<DeviceInput> devices;
    std::unique_ptr<Input> input;
    std::unique_ptr<Script> script;
    // The counter reading of trial time 0.
    qint64 start = 0;
};

} // namespace arvella::testsupport
