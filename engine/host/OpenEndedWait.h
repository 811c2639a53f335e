#pragma once

namespace arvella {

class RunContext;

// A wait of the run thread that has no time-out of its own: a response without a time-out, a
// trial's signal, an open-ended question. It ends only when something arrives. On the real
// platform something always may; on the simulated one only what the clock has scheduled (an input,
// a monkey response, a timer) or a worker thread on its time can bring it. A wait that nothing can
// end would otherwise move virtual time on for ever at full speed: it is reported once as an
// execution error and the run is stopped (the quit flag that Ctrl+Q sets), which every wait honours.
//
// One object per wait, asked between the wait's idle steps. Run thread only.
class OpenEndedWait
{
public:
    // context: the run's context (the current one when null); without one nothing is reported.
    explicit OpenEndedWait(RunContext* context = nullptr);

    // True once nothing can end the wait: the clock has nothing scheduled and no worker, no
    // message waits for the run thread, and so it stayed over a few pump steps (what a step
    // delivers to Qt becomes a message at the next one). The first true reports and stops the run.
    bool nothingCanEnd();
    // Starts counting anew (a new wait on the same object).
    void reset();

    // The execution error's text.
    static const char* const StalledText;

private:
    RunContext* m_context;
    int m_quietSteps = 0;
    bool m_reported = false;
};

} // namespace arvella
