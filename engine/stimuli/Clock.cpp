/*
 * Turns performance counter readings into a clock, stopwatch or count-down text and keeps that
 * text drawn in an off-screen surface. prepare makes the surface, start settles whether the count
 * restarts and joins the update list, and draw and update both go through refreshSurface, which
 * asks timeText for the text of now. Times are in milliseconds since m_startCount; pauses are not
 * taken out of the counter but gathered in m_pausedTotal and subtracted on reading. Reading the
 * time can therefore change state, since elapsed settles a pending resume. The clock must leave
 * the update list before it is destroyed.
 */
#include "engine/stimuli/Clock.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Function.h"
#include "engine/model/PlainAttributes.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"

#include <QTime>

#include <algorithm>
#include <exception>

namespace arvella {

namespace {

const QLatin1String AlwaysRefused{"'Always' is not a valid setting for clock."};
const QLatin1String TimerWithoutTimeout{"Duration attribute must be defined when mode is set to 'timer'."};

// The surface is this much wider than the widest text.
constexpr qint32 SurfaceMargin = 8;

Defaults* scriptDefaults()
{
    const Script* script = Script::current();
    return script ? script->defaults() : nullptr;
}

void setOpaque(ColorSetting& color, quint8 red, quint8 green, quint8 blue)
{
    color.setConstant(ColorSetting::Red, red);
    color.setConstant(ColorSetting::Green, green);
    color.setConstant(ColorSetting::Blue, blue);
    color.setConstant(ColorSetting::Alpha, 255);
}

// The time ms after midnight in format.
QString timeAfterMidnight(qint64 ms, const QString& format)
{
    // The remainder keeps the cast to int in range and makes the text wrap after a day: 90000000
    // ms (25 hours) leaves 3600000 and shows as one o'clock.
    return QTime(0, 0).addMSecs(int(ms % (24LL * 60 * 60 * 1000))).toString(format);
}

// The format shows milliseconds: it has a z outside its quoted text.
bool showsMilliseconds(const QString& format)
{
    // Each quote flips the state, so a doubled quote leaves it unchanged. "ss.zzz" gives true, "ss
    // 'z'" gives false.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'z')
            return true;
    }
    return false;
}

} // namespace

Clock::Clock(const QString& name) : VisualStimulus(name, QString(), element::clock), m_txColor(this), m_bgColor(this)
{
    setOpaque(m_txColor, 255, 255, 255);
    setOpaque(m_bgColor, 0, 0, 0);
}

Clock::~Clock()
{
    // The update list is given a pointer to this clock, which must not outlive it.
    removeFromUpdateList();
}

ARFont* Clock::font() const
{
    // Looked up at each call, so a clock without a font of its own follows the defaults of
    // whichever script is current. The caller does not own the result.
    if (m_font)
        return m_font.get();
    const Defaults* defaults = scriptDefaults();
    return defaults ? defaults->font() : nullptr;
}

bool Clock::isRightToLeft() const
{
    const Defaults* defaults = scriptDefaults();
    return defaults && defaults->isBidirectional();
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Clock::registerProperties()
{
    VisualStimulus::registerProperties();
    struct Registration
    {
        PropertyCode code;
        bool readOnly;
    };
    static constexpr Registration Properties[] = {
        {prop::timeout, false},        {prop::currenttime, true},     {prop::elapsedtime, true},
        {prop::remainingtime, true},   {prop::fontheight, false},     {prop::textcolor, false},
        {prop::textcolorred, false},   {prop::textcolorgreen, false}, {prop::textcolorblue, false},
        {prop::textbgcolor, false},    {prop::textbgcolorred, false}, {prop::textbgcolorgreen, false},
        {prop::textbgcolorblue, false},
    };
    // A property added to the table also needs its case in getProperty, and in setProperty unless
    // it is read-only; otherwise the request falls through to the base class.
    for (const Registration& p : Properties)
        addProperty(p.code, p.readOnly, -1, -1);
    for (const FunctionCode function : {fn::pause, fn::resettime, fn::start})
        addFunction(std::make_unique<Function>(this, function));
}

bool Clock::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::currenttime:
        value.setQuotedString(m_text.isEmpty() ? timeText() : m_text);
        return true;
    case prop::elapsedtime:
        // The modes measure differently. Clock mode gives the raw time since the start count,
        // pauses included; stopwatch mode leaves pauses out. A timer derives it from remaining,
        // which stops at 0, so the value stops at the timeout: with a timeout of 5000, 7000 ms
        // after the start still reads 5000.
        switch (m_mode) {
        case ModeClock:
            value.setInt64(m_counting ? rawElapsedMs() : 0);
            break;
        case ModeStopwatch:
            value.setInt64(elapsed());
            break;
        case ModeTimer:
            value.setInt64((m_timeout ? m_timeout->evaluateInteger() : 0) - remaining());
            break;
        default:
            value.setInt64(0);
            break;
        }
        return true;
    case prop::remainingtime:
        // -1 stands for no timeout. Only a timer is held at 0; in the other modes the difference
        // goes negative once the timeout has passed, 5000 - 7000 = -2000.
        if (!m_timeout)
            value.setInt64(-1);
        else if (m_mode == ModeTimer)
            value.setInt64(remaining());
        else
            value.setInt64(m_timeout->evaluateInteger() - elapsed());
        return true;
    case prop::timeout:
        if (!m_timeout) {
            value.setInt64(-1);
            return true;
        }
        return m_timeout->evaluate(value);
    case prop::fontheight:
        if (ARFont* used = font())
            value.setExtent(used->height());
        else
            value = ExpressionValue();
        return true;
    default: {
        bool result = false;
        // The return value tells whether the code was one of the colour properties, result whether
        // reading it worked. Only codes that are no colour go on to the base class.
        if (readTextColorProperty(property.code(), m_txColor, m_bgColor, value, result))
            return result;
        return VisualStimulus::getProperty(property, value);
    }
    }
}

bool Clock::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::timeout:
        // Set before the value is written, so the next start restarts the count even when setValue
        // fails.
        m_timeoutSetByProperty = true;
        if (!m_timeout)
            m_timeout = std::make_unique<ExpressionSetting>(this, 0.0);
        return m_timeout->setValue(value);
    case prop::fontheight:
        // The height is never written into the defaults' font, which other elements may share; the
        // clock first gets its own.
        if (!m_font)
            m_font = std::make_unique<ARFont>(this);
        return m_font->setHeight(value);
    default: {
        bool result = false;
        if (writeTextColorProperty(property.code(), m_txColor, m_bgColor, value, result))
            return result;
        return VisualStimulus::setProperty(property, value);
    }
    }
}

qint32 Clock::callFunction(FunctionCode code, const ExpressionValueList& arguments, ExpressionValue& result)
{
    // The function code is checked first, so an unknown function called with arguments reports
    // NotSupported, not a wrong argument count.
    if (code != fn::pause && code != fn::start && code != fn::resettime)
        return exprerr::NotSupported;
    if (!arguments.isEmpty())
        return exprerr::WrongArgumentCount;
    if (code == fn::pause)
        pause();
    else if (code == fn::start)
        resume();
    else
        requestReset();
    result.setInt(0);
    return exprerr::NoError;
}

// ---- Element -----------------------------------------------------------------------------------

void Clock::build()
{
    // The clock shows the time, not items: its one item is its name.
    if (itemCount() == 0)
        appendItemText(name());
    VisualStimulus::build();
}

bool Clock::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    switch (code) {
    case attr::items:
    case attr::numitems:
    case attr::resetinterval:
    case attr::select:
    case attr::selectionrate:
        return true;
    case attr::fontstyle:
    case attr::format:
    case attr::mode:
    case attr::resetrate:
    case attr::timeout:
    case attr::txbgcolor:
    case attr::txcolor:
        break;
    default:
        return VisualStimulus::setAttribute(command);
    }

    // The first function takes the parsed value over into the clock, the second hands the command
    // to the base class. A record without a font, timeout or colour leaves the present one in
    // place.
    return attributes().applyThen(
        *this, command,
        [&](PlainAttributeValue& parsed) {
            switch (code) {
            case attr::fontstyle:
                if (parsed.font)
                    m_font = std::move(parsed.font);
                break;
            case attr::format:
                m_format = parsed.text;
                break;
            case attr::mode:
                m_mode = parsed.scalar.integer;
                break;
            case attr::resetrate:
                // Refused before m_resetRate is touched, so the earlier rate stays in force.
                if (parsed.scalar.integer == SelectionRateAlways) {
                    reportError(AlwaysRefused);
                    return false;
                }
                m_resetRate = parsed.scalar.integer;
                break;
            case attr::timeout:
                if (parsed.first)
                    m_timeout = std::move(parsed.first);
                break;
            case attr::txbgcolor:
                if (parsed.color)
                    copyColorSetting(m_bgColor, *parsed.color);
                break;
            case attr::txcolor:
                if (parsed.color)
                    copyColorSetting(m_txColor, *parsed.color);
                break;
            default:
                break;
            }
            return true;
        },
        [this](AttributeCommand& passed) { return VisualStimulus::setAttribute(passed); });
}

void Clock::validate()
{
    VisualStimulus::validate();
    if (m_mode == ModeTimer && !m_timeout) {
        // The error is reported under the timeout attribute, so the current attribute is swapped
        // for the call and put back afterwards.
        const QString previous = currentAttribute();
        setCurrentAttribute(attributeKeyword(attr::timeout));
        reportError(TimerWithoutTimeout);
        setCurrentAttribute(previous);
    }
    ensureStopwatch();
}

// ---- The time ----------------------------------------------------------------------------------

void Clock::ensureStopwatch()
{
    if (m_frequency <= 0)
        m_frequency = platform::performanceFrequency();
}

qint64 Clock::rawElapsedMs()
{
    ensureStopwatch();
    m_lastCount = platform::performanceCounter();
    if (m_frequency <= 0)
        return 0;
    // counts * 1000 / frequency without overflowing the product.
    const qint64 counts = m_lastCount - m_startCount;
    // With a frequency of 10000000, 25000000 counts give 2 whole seconds, 2000 ms, and a remainder
    // of 5000000 counts, 500 ms: 2500 in all.
    return counts / m_frequency * 1000 + counts % m_frequency * 1000 / m_frequency;
}

void Clock::settleResume(qint64 nowMs)
{
    // Paused at 3000 and first read again at 5000, the total grows by 2000, so elapsed goes on
    // from 3000. The time between the resume and this reading counts as paused too.
    m_pausedTotal += nowMs - m_pausedAt;
    m_pausedAt = 0;
    m_resumePending = false;
}

qint64 Clock::elapsed()
{
    if (!m_counting)
        return 0;
    // Frozen at the reading taken by pause, less the earlier pauses: with 2000 already in the
    // total and a pause at 6000, every call gives 4000.
    if (m_paused)
        return m_pausedAt - m_pausedTotal;
    const qint64 now = rawElapsedMs();
    // Must come before the subtraction below, or the last pause would show up as elapsed time.
    if (m_resumePending)
        settleResume(now);
    return now - m_pausedTotal;
}

qint64 Clock::remaining()
{
    qint64 ms = m_timeout ? m_timeout->evaluateInteger() : 0;
    if (m_counting)
        ms -= elapsed();
    return std::max<qint64>(ms, 0);
}

void Clock::pause()
{
    // A second pause must not move m_pausedAt, or the clock would jump ahead by the time already
    // spent paused. Before the count has a start there is no reading to keep, and only the flag is
    // set.
    if (!m_paused && m_counting) {
        const qint64 now = rawElapsedMs();
        // A resume not yet settled is settled here, or the pause before it would be lost.
        if (m_resumePending)
            settleResume(now);
        m_pausedAt = now;
    }
    m_paused = true;
    m_resumePending = false;
}

void Clock::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // No counter is read here; the next elapsed or pause does that and settles the resume. Without
    // a running count there is no pause to settle.
    if (m_counting)
        m_resumePending = true;
}

bool Clock::shouldReset()
{
    // Either flag overrides the rate, and both stay set until start has restarted the count.
    if (m_resetRequested || m_timeoutSetByProperty)
        return true;
    const Script* script = Script::current();
    const qint32 trials = script ? script->trialCount() : 0;
    const qint32 blocks = script ? script->blockCount() : 0;
    switch (m_resetRate) {
    case SelectionRateBlock:
        if (m_lastBlockCount != -1)
            return blocks != m_lastBlockCount;
        m_lastBlockCount = blocks;
        return true;
    case SelectionRateExperiment:
        return !m_started;
    default:
        // The first call stores the count and answers true, so a second call in the same trial
        // answers false. Later calls only compare; start moves the stored counts on when it
        // restarts.
        if (m_lastTrialCount != -1)
            return trials != m_lastTrialCount;
        m_lastTrialCount = trials;
        return true;
    }
}

QString Clock::timeText()
{
    switch (m_mode) {
    case ModeClock:
        return QTime::currentTime().toString(m_format);
    case ModeStopwatch:
        return timeAfterMidnight(elapsed(), m_format);
    default: {
        // The rounding turns 2001 into 3000 and leaves 3000 as it is, (3000 + 999) / 1000 * 1000.
        qint64 left = remaining();
        // Whole seconds rounded up, so that a count-down shows its timeout at the start, its last
        // second as 1 and 0 only at its end; a format that shows milliseconds shows them as they
        // are.
        if (left > 0 && !showsMilliseconds(m_format))
            left = (left + 999) / 1000 * 1000;
        return timeAfterMidnight(left, m_format);
    }
    }
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool Clock::start()
{
    if (isSkipped())
        return true;
    ensureStopwatch();
    if (shouldReset()) {
        const Script* script = Script::current();
        // Both counts are stored whatever the rate, so a rate changed later compares against this
        // restart.
        m_lastTrialCount = script ? script->trialCount() : 0;
        m_lastBlockCount = script ? script->blockCount() : 0;
        m_started = true;
        m_resetRequested = false;
        // m_paused is left alone: a clock restarted while paused stands at 0. With m_pausedAt at
        // 0, the resume later counts everything since the new start as paused, and the clock runs
        // on from 0.
        m_pausedAt = 0;
        m_pausedTotal = 0;
        // A restart forgets the pauses, a resume on its way too.
        m_resumePending = false;
        m_timeoutSetByProperty = false;
        m_startCount = m_lastCount = platform::performanceCounter();
        m_counting = true;
    } else if (!m_paused && !m_counting) {
        // Reached when shouldReset said no but the count has no start yet, for example because an
        // earlier call used up the first yes. A paused clock is not started here.
        m_startCount = m_lastCount = platform::performanceCounter();
        m_counting = true;
    }
    // Joined even when the count goes on unchanged, since erase and release take the clock off the
    // list.
    addToUpdateList();
    return true;
}

bool Clock::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    if (!VisualStimulus::prepare())
        return false;
    if (!render() || !layout())
        return false;
    // Placing may fail without a display; the clock is then drawn nowhere.
    placeOnScreen();
    return true;
}

bool Clock::render()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    // Measured once with the latest time of day, so the surface need not change size as the text
    // changes.
    const QString widest = QTime(23, 59, 59, 999).toString(m_format);
    qint32 w = 0;
    qint32 h = 0;
    if (!display->measureText(widest, font(), 0, w, h))
        return false;
    qint32 surfaceWidth = w + SurfaceMargin;
    qint32 surfaceHeight = h;
    // The given size counts only when both width and height are set; one alone is ignored here.
    if (m_width && m_height) {
        surfaceWidth = sizePixels(m_width.get());
        surfaceHeight = sizePixels(m_height.get());
    }
    m_surfaceWidth = m_displayWidth = surfaceWidth;
    m_surfaceHeight = m_displayHeight = surfaceHeight;
    // A text of 60 by 20 without a given size gets a surface of 68 by 20 and lies at x = 4, y = 0.
    m_textRect = PixelRect{(surfaceWidth - w) / 2, (surfaceHeight - h) / 2, std::min(w, surfaceWidth),
                           std::min(h, surfaceHeight)};
    releaseSurface();
    m_surfaceShowsText = false;
    // Nothing to show (an empty format, a font of no height, a size of 0): no surface.
    if (surfaceWidth < 1 || surfaceHeight < 1)
        return true;
    quint64 generation = 0;
    const bool made = display->createOffScreenSurface(surfaceWidth, surfaceHeight, m_bgColor, m_surface, &generation);
    // Kept so that refreshSurface can hand it back to the display, which then tells whether the
    // surface had to be made anew.
    m_surfaceGeneration = generation;
    return made;
}

bool Clock::refreshSurface(bool& changed)
{
    changed = false;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    const QString now = timeText();
    quint64 generation = m_surfaceGeneration;
    bool created = false;
    if (!display->ensureOffScreenSurface(m_surfaceWidth, m_surfaceHeight, m_bgColor, m_surface, &generation,
                                         created))
        return false;
    m_surfaceGeneration = generation;
    // A new surface holds no text yet, so it must be drawn into even when the time text is the
    // same as before.
    if (created)
        m_surfaceShowsText = false;
    if (m_surfaceShowsText && now == m_text)
        return true;
    // The text is stored first, but the flag stays false until both drawing steps have succeeded.
    // After a failure the next call therefore draws again, although the text compares equal.
    m_text = now;
    m_surfaceShowsText = false;
    changed = true;
    // The whole surface first: glyphs of the earlier text may reach past the text's rectangle.
    const QRect whole(0, 0, m_surfaceWidth, m_surfaceHeight);
    if (!display->fillRect(m_surface, whole, m_bgColor))
        return false;
    if (!display->drawText(m_text, m_txColor, m_bgColor, false, HorizontalLeft, font(), toQRect(m_textRect),
                           nullptr, isRightToLeft(), m_surface))
        return false;
    m_surfaceShowsText = true;
    return true;
}

bool Clock::drawOnScreen()
{
    GraphicsBase* display = GraphicsBase::current();
    return display && display->drawSurface(toQRect(m_rect), m_surface, toQRect(m_sourceRect), 0, nullptr);
}

bool Clock::draw()
{
    if (!isPrepared() || isSkipped() || !m_surface || m_sourceRect.isEmpty())
        return true;
    // The flag is not used here: the surface goes to the screen whether or not its text changed,
    // as the screen may need painting again.
    bool changed = false;
    if (!refreshSurface(changed))
        return false;
    return drawOnScreen();
}

bool Clock::update()
{
    // False means that nothing new reached the screen, whether the text was unchanged, the clock
    // not ready or a drawing step failed.
    if (!isPrepared() || isSkipped() || !m_surface)
        return false;
    bool changed = false;
    if (!refreshSurface(changed) || !changed)
        return false;
    return drawOnScreen();
}

bool Clock::erase()
{
    removeFromUpdateList();
    return VisualStimulus::erase();
}

void Clock::release()
{
    // Read before the base's release runs, so that the steps before and after it act on the same
    // answer.
    const bool shown = isPrepared() && !isSkipped();
    if (shown) {
        removeFromUpdateList();
        releaseSurface();
        // Zeroed before layout runs below, which then works with an empty size.
        m_surfaceWidth = m_surfaceHeight = 0;
        m_displayWidth = m_displayHeight = 0;
    }
    // With no text kept, the currenttime property works out the time afresh instead of giving the
    // last one shown.
    m_text.clear();
    m_surfaceShowsText = false;
    VisualStimulus::release();
    if (shown && layout())
        placeOnScreen();
}

// ---- The update list ---------------------------------------------------------------------------

void Clock::addToUpdateList()
{
    RunContext* context = RunContext::current();
    AnimationList* list = context ? context->animationList() : nullptr;
    if (!list)
        return;
    // A clock can be on one list at a time: it leaves the earlier context's list before joining
    // this one, as m_listedIn remembers a single context.
    if (m_listedIn && m_listedIn != context)
        removeFromUpdateList();
    if (!list->hasAnimation(this))
        list->addAnimation(this);
    m_listedIn = context;
}

void Clock::removeFromUpdateList()
{
    if (!m_listedIn)
        return;
    // Uses the remembered context, not the current one, because that is where the clock was added.
    // The pointer is not owned, so the context must still exist at this point.
    if (AnimationList* list = m_listedIn->animationList())
        list->removeAnimation(this);
    m_listedIn = nullptr;
}

} // namespace arvella
