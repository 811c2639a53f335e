#pragma once

// A script built from text whose stimuli the engine's renderer draws on the simulated display
// (1920 x 1080 at 60 Hz): what a participant would have seen, read back as the image hash of each
// presented frame (the presenter's frame log) and from the renderer's primary surface. Media files
// the script names are made by the test in the script's folder.

#include "engine/native/display/Direct2DGraphics.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/stimuli/VisualStimulus.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace arvella::testing {

class StimulusOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Image readers and text layout need the toolkit's application.
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        ASSERT_TRUE(dir.isValid());
        g_sent.clear();
        auto presenter = std::make_unique<platform::SimPresenter>(clock, 60.0);
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(context, std::move(presenter));
        ASSERT_TRUE(display->open()) << messages().join(u'\n').toStdString();
        script->createBuiltInElements();
    }
    void TearDown() override
    {
        script.reset();
        display.reset();
    }

    // The file of that name in the script's folder.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    bool build(const QString& text)
    {
        const QString scriptPath = path(QStringLiteral("stimuli.arx"));
        QFile file(scriptPath);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(scriptPath, text);
    }
    template <class T> T* stimulus(const QString& name) const
    {
        return dynamic_cast<T*>(script->findStimulus(name));
    }

    // The errors and warnings sent, as "E: text" and "W: text"; with the attribute, as
    // "E /attribute: text".
    QStringList messages(bool withAttribute = false) const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            QString kind;
            switch (message.kind()) {
            case RuntimeMessageKind::ScriptError:
            case RuntimeMessageKind::ExecutionError:
                kind = QStringLiteral("E");
                break;
            case RuntimeMessageKind::ScriptWarning:
                kind = QStringLiteral("W");
                break;
            default:
                continue;
            }
            if (withAttribute)
                kind += QStringLiteral(" /") + message.attribute();
            list << kind + QStringLiteral(": ") + message.text();
        }
        return list;
    }

    // The image hash of the frame presented last, which must be that of every pixel of the primary
    // surface: the presenter reads only the lines of the frame's dirty rect, so a drawing that
    // left its pixels out of the rect would show here.
    quint64 shownHash() const
    {
        const quint64 hash = sim->frameLog().last().imageHash;
        EXPECT_EQ(hash, platform::frameImageHash(display->primaryImage())) << "a drawing outside its dirty rect";
        return hash;
    }
    // Clears the screen to the script's screen colour and presents it; the frame's hash.
    quint64 presentBlank()
    {
        EXPECT_TRUE(display->clearScreen(script->defaults()->screenColor()));
        EXPECT_TRUE(display->present(true, false));
        return shownHash();
    }
    // A blank screen with the stimulus on it, presented; the frame's hash.
    quint64 show(VisualStimulus& stimulus)
    {
        presentBlank();
        EXPECT_TRUE(stimulus.prepare()) << messages().join(u'\n').toStdString();
        EXPECT_TRUE(stimulus.start());
        EXPECT_TRUE(stimulus.draw()) << messages().join(u'\n').toStdString();
        EXPECT_TRUE(display->present(true, false));
        return shownHash();
    }

    QTemporaryDir dir;
    CapturingContext context;
    platform::SimClock clock;
    platform::SimPresenter* sim = nullptr; // owned by the display
    std::unique_ptr<Direct2DGraphics> display;
    std::unique_ptr<Script> script = Script::create(&context);
};

} // namespace arvella::testing
