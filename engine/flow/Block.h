#pragma once

#include "engine/attributes/EventList.h"
#include "engine/flow/Event.h"
#include "engine/language/KeywordCodes.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ColorSetting;
class Selector;
class Stimulus;
class Trial;

// The <block> element: shows its pre-instruction pages, draws its background stimuli, runs the
// trials its /trials list selects position by position (a trial's branch runs right after it, a
// sequence entry runs each of its trials before the position advances), stops on a time-out, a
// /stop or an abort, shows its block feedback and post-instruction pages, and lets an adaptive
// response window move after it. The survey builds on it.
//
// The trials of a block count their numbers from 1 in each run of the block (currenttrialnumber),
// and the run's trial count goes up with each trial selected. The block prepares the screen for
// its trials: it clears it with its screen colour and draws the background, and the trials leave
// it alone. Between trials it honours the run's stop flags: Ctrl+B ends the block (the next block
// clears the flag), Ctrl+Q and the quit command end it and the run. Every stimulus the block
// presents hears of each begin (Stimulus::blockBegun).
class Block : public Event
{
public:
    Block(const QString& name, const QString& baseText, ElementTypeCode type = element::block);
    Block(Element* owner, const QString& text, int creationKind, ElementTypeCode type = element::block);
    ~Block() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    bool isBlock() const override { return true; }
    // The defaults' screen colour and block feedback.
    void applyDefaults() override;
    bool setAttribute(AttributeCommand& command) override;
    // The first empty /trials position is "trial n is unassigned."; the listed trials take the
    // block as their parent.
    void validate() override;
    // The selectors of the block's and its parent's response, of the background stimuli and of
    // every listed trial.
    void collectSelectors(QList<Selector*>& selectors) override;
    // The stimuli of the block's and its parent's response, the background stimuli and those of
    // every listed trial, each once.
    void collectStimuli(QList<Element*>& stimuli) override;

    // ---- EventServices
    // Runs the block as block number blockNumber; false after a failure (the block still
    // finishes), true after an abort.
    bool run(qint32 blockNumber, qint32 unused) override;

    // ---- Event
    // The current trial's answers, else the last trial's, else empty and -1.
    QString response() override;
    qint32 responseX() override;
    qint32 responseY() override;
    bool addMember(Element* member) override;

    // ---- Block's operations
    // The end of the block: onblockend, its branch, the screen cleared, the block feedback, the
    // background released and the response window adapted.
    virtual void finish();
    // The start of the block (true at once when already begun): onblockbegin, statistics and
    // selections reset, the background prepared, the time-out taken. False when a background
    // stimulus cannot be prepared.
    virtual bool begin();
    // True while the run is asked to stop or to skip the block.
    virtual bool isAborted();
    // The trial to run after trial (null: the first of the current position): its branch target,
    // else the next of a sequence entry, else none (the position is used up).
    virtual Trial* nextTrial(Trial* trial);
    // Steps back one trial (a survey's back navigation); previous receives whether the entry
    // could step back. False, after a warning, when no trial ran.
    virtual bool goBack(bool& previous);

    // The feedback page's text from the block's statistics; empty when no /blockfeedback flag is
    // set.
    QString feedbackText();

    // ---- State
    EventList& trialList() { return m_trialList; }
    const QList<Element*>& backgroundStimuli() const { return m_backgroundStimuli; }
    ColorSetting& screenColor() { return *m_screenColor; }
    bool screenColorFromDefaults() const { return m_screenColorFromDefaults; }
    qint32 trialCount() const { return m_trialCount; }
    qint32 blockNumber() const { return m_blockNumber; }
    Trial* currentTrial() const { return m_currentTrial; }
    Trial* lastTrial() const { return m_lastTrial; }
    bool feedbackCorrect() const { return m_feedbackCorrect; }
    bool feedbackWindow() const { return m_feedbackWindow; }
    bool feedbackMeanLatency() const { return m_feedbackMeanLatency; }
    bool feedbackMedianLatency() const { return m_feedbackMedianLatency; }

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;
    // The /trials entry at the current list position; null outside the list.
    ARSet* currentEntry() const;
    // The trial that the current entry yields next; null when it yields none.
    Trial* selectFromEntry();
    // Clears the screen with the current screen colour and draws and starts the background.
    void drawBackground();
    // Releases the background stimuli.
    void releaseBackground();
    // Shows instruction pages through the script's instruct element (nothing without one).
    void showPages(const QList<Element*>& pages);
    // The start of a run as block number blockNumber: the script's current block, the skip flag
    // cleared, the trial count 0, the stopwatch started.
    void startRun(qint32 blockNumber);
    // The screen colour in force: the block's while it runs (null: the defaults').
    void setCurrentScreenColor(ColorSetting* color);
    // Clears the screen with the screen colour in force and presents.
    void clearAndPresent();
    // A block whose run fires /onblockbegin and /onblockend itself (a survey) keeps begin and
    // finish from firing them too.
    void setFiresBlockEvents(bool fires) { m_firesBlockEvents = fires; }
    void setTrialCount(qint32 count) { m_trialCount = count; }

private:
    enum class Outcome { Completed, Stopped, Failed, Aborted };

    void initializeBlock();
    Outcome runTrials();
    // Each frame entry of each trial the set lists counts one more use.
    void countFrameUses(ARSet& set);

    QList<Element*> m_backgroundStimuli;
    bool m_screenColorFromDefaults = true;
    bool m_feedbackCorrect = false;
    bool m_feedbackWindow = false;
    bool m_feedbackMeanLatency = false;
    bool m_feedbackMedianLatency = false;
    qint32 m_trialCount = 0;
    std::unique_ptr<ColorSetting> m_screenColor;
    Trial* m_currentTrial = nullptr;
    Trial* m_lastTrial = nullptr;
    qint32 m_blockNumber = 0;
    EventList m_trialList;
    QList<Selector*> m_usedSelectors;
    bool m_firesBlockEvents = true;
};

} // namespace arvella
