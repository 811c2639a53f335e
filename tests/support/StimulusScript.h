#pragma once

// A whole script built from text for the stimulus tests, with a recording display (or none) and
// every message the build and the run send recorded.

#include "tests/support/MessageCapture.h"
#include "tests/support/RecordingDisplay.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace arvella::testing {

class StimulusScript
{
public:
    explicit StimulusScript(bool withDisplay = true)
    {
        if (withDisplay)
            display = std::make_unique<RecordingDisplay>(context);
        script->createBuiltInElements();
        g_sent.clear();
    }

    bool build(const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("stimuli.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(path, text);
    }

    template <class T = Stimulus> T* stimulus(const char* name) const
    {
        return dynamic_cast<T*>(script->findStimulus(QLatin1String(name)));
    }

    // The expression's value, resolved.
    ExpressionValue evaluate(const QString& text) const
    {
        ExpressionSetting setting(nullptr, text);
        ExpressionValue value;
        setting.evaluate(value);
        return value.resolved();
    }
    qint64 integer(const QString& text) const { return evaluate(text).toInteger(); }
    // The expression's value as text, one pair of quotes stripped.
    QString text(const QString& expression) const
    {
        ExpressionSetting setting(nullptr, expression);
        return setting.toString();
    }
    // Runs statements ("text.t.skip = 1") as an event command does.
    void run(const QString& statements) const
    {
        ExpressionSetting setting(nullptr, statements);
        ExpressionValue ignored;
        setting.evaluate(ignored);
    }
    // The texts of the messages sent, "E: text" for errors and "W: text" for warnings.
    QStringList messages() const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError ||
                message.kind() == RuntimeMessageKind::ExecutionError)
                list << QStringLiteral("E: ") + message.text();
            else if (message.kind() == RuntimeMessageKind::ScriptWarning)
                list << QStringLiteral("W: ") + message.text();
        }
        return list;
    }
    // Moves the script on to its next trial: selectors at the trial rate may choose again.
    void nextTrial() { script->setTrialCount(script->trialCount() + 1); }

    QTemporaryDir dir;
    CapturingContext context;
    std::unique_ptr<Script> script = Script::create(&context);
    std::unique_ptr<RecordingDisplay> display;
};

} // namespace arvella::testing
