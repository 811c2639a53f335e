#pragma once

// The base of the tests that run question trials whole on the simulated platform with their
// controls on recording run controls (tests/support/RecordingRunControls.h): an 800x600 screen at
// 100 Hz, the run window and the canvas filling it, and a participant whose acts (keys through the run window, clicks on controls, text
// typed into a box) happen at set instants of trial time.

#include "engine/native/devices/Monkey.h"
#include "tests/support/RecordingRunControls.h"
#include "tests/support/SimTrialRun.h"

#include <QString>

#include <vector>

namespace arvella::testsupport {

// What the participant does at trial time ms: a key pressed and released (with modifiers), a
// click on a control, or text typed into the edit box (replacing what it holds when replace is
// set).
struct Act
{
    double ms;
    Qt::Key key = Qt::Key_unknown;
    int click = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* type = nullptr;
    bool replace = false;
};

inline Act clickAt(double ms, int id)
{
    return Act{ms, Qt::Key_unknown, id};
}
inline Act typeAt(double ms, const char* text, bool replace = false)
{
    return Act{ms, Qt::Key_unknown, 0, Qt::NoModifier, text, replace};
}

class QuestionRunTest : public SimTrialRun
{
protected:
    static constexpr int EditId = 5000;
    // The response window opens with the first frame, one refresh into the trial: latencies are
    // counted from there.
    static constexpr qint64 WindowOpensMs = 10;

    // A fresh run: an 800x600 screen, the run window and the canvas taking all of it. The
    // questions get the recording controls unless the run window's own are asked for.
    void openRun(bool recordingControls = true)
    {
        auto presenter = std::make_unique<platform::SimPresenter>(clock, 100.0, clock.counts());
        platform::DisplayFacts facts = platform::SimPresenter::defaultDisplayFacts();
        facts.geometry = QRect(0, 0, 800, 600);
        facts.refreshRate = 100.0;
        presenter->setDisplayFacts(facts);
        open(100.0, true, std::make_unique<Direct2DGraphics>(context, std::move(presenter)));
        // In place of the run window's own controls.
        if (recordingControls)
            context.setRunControls(&controls);
    }
    void TearDown() override
    {
        if (monkey != nullptr && script)
            monkey->detachFromRun();
        monkey = nullptr;
        context.setRunControls(nullptr);
        SimTrialRun::TearDown();
    }

    // A fresh run with the script of the text; the trial t as T. With withMonkey set, the run is a
    // monkey run: the script's monkey answers.
    template <class T> T* buildQuestion(const QString& text, bool withMonkey = false)
    {
        controls.log.clear();
        if (monkey != nullptr && script)
            monkey->detachFromRun();
        monkey = nullptr;
        openRun();
        const auto declare = [this, withMonkey](Script& s) {
            if (withMonkey)
                monkey = s.createElement<Monkey>(context);
        };
        if (!build(text, declare))
            return nullptr;
        if (monkey != nullptr)
            monkey->attachToRun();
        simulated = withMonkey;
        return dynamic_cast<T*>(trial());
    }

    // Runs the trial from trial time 0 with the acts scheduled after it.
    bool run(Trial& question, const std::vector<Act>& acts)
    {
        startTrialTime();
        for (const Act& act : acts) {
            if (act.click != 0) {
                clock.schedule(countsAt(act.ms), [this, id = act.click] { controls.click(id); });
            } else if (act.type != nullptr) {
                clock.schedule(countsAt(act.ms), [this, text = QString::fromUtf8(act.type), replace = act.replace] {
                    if (RecordedEdit* edit = controls.edit(EditId)) {
                        if (replace) {
                            edit->setText(QString());
                            edit->setSelection(0, 0);
                        }
                        controls.type(EditId, text);
                    }
                });
            } else {
                keyAt(act.ms, act.key, act.modifiers);
            }
        }
        return runTrial(question);
    }

    RecordingRunControls controls;
    Monkey* monkey = nullptr;
};

} // namespace arvella::testsupport
