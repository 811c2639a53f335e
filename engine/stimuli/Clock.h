#pragma once

#include "engine/display/IUpdatable.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/stimuli/VisualStimulus.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ARFont;
class ExpressionSetting;
class RunContext;

// The <clock> element: a visual stimulus that shows the time of day (mode clock), a running
// stopwatch (stopwatch) or a count-down (timer, the default) as text in its format ("mm:ss" unless
// /format gives another QTime format), redrawn whenever the shown text changes.
//
// Its time runs on the performance counter from a start count. The count restarts when the clock
// starts on the screen and its reset rate says so: in every trial (the default), in every block,
// once per experiment, or at the next start after the script called resettime or wrote timeout.
// Between those restarts it keeps counting, also while it is not shown. Scripts pause and resume
// it (pause, start); a resume is settled at the next reading of the time, and until then the time
// counts as paused.
//
// While it shows (from start until erase or release) the clock is on the run's update list
// (RunContext::animationList): the run window asks it to update on every step of its pump while
// the trial waits, and it redraws itself when its text changed. draw always draws.
//
// The surface holds the widest text the format can show (the time 23:59:59.999), 8 pixels wider
// than that, or the size /size gives, in the background colour (opaque black unless /txbgcolor);
// the text (white unless /txcolor) is drawn in it centred, in the clock's font (its own, else the
// defaults').
class Clock : public VisualStimulus, public IUpdatable
{
public:
    // Modes (/mode).
    static constexpr qint32 ModeClock = 0;
    static constexpr qint32 ModeStopwatch = 1;
    static constexpr qint32 ModeTimer = 2;

    explicit Clock(const QString& name);
    ~Clock() override;

    // ---- PropertyBag
    // currenttime (the text on show, quoted; the text it would show now while none is),
    // elapsedtime, remainingtime, timeout, fontheight, textcolor and textbgcolor with their
    // channels; then the visual stimulus's.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // timeout (the count restarts at the next start), fontheight (the clock gets a font of its own
    // when it has none), the colours as the erase colour is written; then the visual stimulus's.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // pause, start and resettime, each without arguments (17 with any); the result is 0. Any other
    // function: 3, the clock has no items to edit.
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    void registerProperties() override;

    // ---- Element
    // The clock's one item is its own name; then the element's build.
    void build() override;
    // /fontstyle, /format, /mode, /resetrate, /timeout, /txbgcolor and /txcolor are read by the
    // plain attribute parsers and taken over from their records ("always" is no reset rate of a
    // clock); /items, /numitems, /resetinterval, /select and /selectionrate are accepted and change
    // nothing; the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;
    // A timer needs /timeout ("Duration attribute must be defined when mode is set to 'timer'.",
    // an error of the attribute timeout).
    void validate() override;

    // ---- Stimulus
    // Unless prepared or skipped: the base's prepare, then the surface made for the widest text,
    // laid out and placed.
    bool prepare() override;
    // Unless skipped: off the update list, the surface released and the rectangles emptied. The
    // shown text is forgotten; the time runs on.
    void release() override;
    // Unless skipped: the count restarted when the reset rate says so (or started when it never
    // was), and the clock put on the update list (once).
    bool start() override;
    // The text of now, into the surface when it changed, and the surface onto the screen: every
    // call draws. True without drawing when there is nothing to draw (not prepared, skipped, no
    // surface or nothing of it on the canvas); false when drawing failed.
    bool draw() override;
    // Off the update list (nothing paints over the erased area any more), then the visual
    // stimulus's erase.
    bool erase() override;

    // ---- IUpdatable
    // While prepared and not skipped: when the text of now differs from the one shown, draws it
    // into the surface and the surface onto the screen; true when it did so.
    bool update() override;

    // ---- The time
    // The stopwatch's time in ms since the last restart, pauses left out; 0 before the first start.
    // Settles a pending resume.
    qint64 elapsed();
    // The timeout less elapsed, never below 0; the timeout itself before the first start.
    qint64 remaining();
    // The text the clock shows now in its mode and format.
    QString timeText();
    // Whether start restarts the count now (see the class comment); with the block or trial rate
    // a first call remembers the counter it saw.
    bool shouldReset();
    // The script's pause and start functions.
    void pause();
    void resume();
    // The script's resettime: the next start restarts the count.
    void requestReset() { m_resetRequested = true; }

    // ---- State
    qint32 mode() const { return m_mode; }
    const QString& format() const { return m_format; }
    // -1 unset (as trial), 1 block, 2 experiment, 3 trial.
    qint32 resetRate() const { return m_resetRate; }
    ExpressionSetting* timeoutSetting() const { return m_timeout.get(); }
    // The font used: the clock's own, else the defaults', else null.
    ARFont* font() const;
    ARFont* ownFont() const { return m_font.get(); }
    ColorSetting& textColor() { return m_txColor; }
    ColorSetting& backgroundColor() { return m_bgColor; }
    // The text on show; empty before the first draw and after release.
    const QString& text() const { return m_text; }
    // Where the text lies in the surface.
    const PixelRect& textRect() const { return m_textRect; }
    bool isPaused() const { return m_paused; }
    bool isResumePending() const { return m_resumePending; }
    // The count has a start (the clock was started at least once since it was made).
    bool isCounting() const { return m_counting; }

private:
    // The surface for the widest text of the format, and where the text goes in it.
    bool render();
    // The text of now; when it changed (or the surface was made anew), drawn into the surface.
    bool refreshSurface(bool& changed);
    bool drawOnScreen();
    // The stopwatch's frequency, read once.
    void ensureStopwatch();
    // ms from the start count to now, pauses included; remembers now as the last count.
    qint64 rawElapsedMs();
    // A pending resume is settled at the reading nowMs: the time since the pause counts as paused.
    void settleResume(qint64 nowMs);
    void addToUpdateList();
    void removeFromUpdateList();
    bool isRightToLeft() const;

    qint32 m_mode = ModeTimer;
    std::unique_ptr<ARFont> m_font;
    QString m_format = QStringLiteral("mm:ss");
    std::unique_ptr<ExpressionSetting> m_timeout;
    QString m_text;
    ColorSetting m_txColor;
    ColorSetting m_bgColor;
    PixelRect m_textRect{0, 0, 0, 0};
    // The stopwatch: counter frequency, start count and last count.
    qint64 m_frequency = 0;
    qint64 m_startCount = 0;
    qint64 m_lastCount = 0;
    bool m_counting = false;
    qint32 m_resetRate = -1;
    qint32 m_lastTrialCount = -1;
    qint32 m_lastBlockCount = -1;
    bool m_started = false;
    bool m_resetRequested = false;
    qint64 m_pausedTotal = 0;
    qint64 m_pausedAt = 0;
    bool m_paused = false;
    bool m_resumePending = false;
    bool m_timeoutSetByProperty = false;
    // The surface shows m_text (false once it is made anew or a drawing into it failed).
    bool m_surfaceShowsText = false;
    // The context whose update list the clock is on; null while it is on none.
    RunContext* m_listedIn = nullptr;
};

} // namespace arvella
