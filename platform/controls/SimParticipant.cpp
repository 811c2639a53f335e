/*
 * Plays a script of clicks, choices and keys on a control host, in the time of the engine's clock.
 * forHost() takes the script, parse() turns it into actions, and the constructor books the first
 * one. From there scheduleNext() books a clock call that leads to act(), which carries out one
 * action and books the next. When the control of a click or choice is not visible, the chain
 * pauses with nothing booked until controlShown() takes it up again. m_next is the shared cursor:
 * scheduleNext() moves it past waits, act() past the other actions.
 */
#include "platform/controls/SimParticipant.h"

#include "platform/controls/Controls.h"
#include "platform/core/PerformanceCounter.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QMutex>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace arvella::platform {

namespace {

// Guards nextScript, which setNextScript() fills and forHost() empties.
QMutex nextScriptMutex;
std::optional<QString> nextScript;

// What a named key types, as the keyboard would give it.
QString textOfKey(const QString& name, QKeyCombination key)
{
    // A key held with Ctrl, Alt or Meta types nothing: Ctrl+Return gives an empty text, while
    // Return gives a carriage return.
    if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    // The part after the last plus: Shift+a leaves "a", which Shift then turns into "A".
    const QString bare = name.section(QLatin1Char('+'), -1);
    if (bare.size() == 1)
        return (key.keyboardModifiers() & Qt::ShiftModifier) ? bare.toUpper() : bare;
    switch (key.key()) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    default:
        return QString();
    }
}

// The key that types c: its upper-case code, as Qt numbers printable keys, with Shift for
// capitals.
SimParticipant::Action keyOfCharacter(QChar c)
{
    SimParticipant::Action action;
    action.kind = SimParticipant::Action::Kind::Key;
    const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    // Both a and A give key code 0x41; only the modifier and the text tell them apart.
    action.key = QKeyCombination(modifiers, Qt::Key(c.toUpper().unicode()));
    action.text = QString(c);
    return action;
}

void complain(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

// Stops at the first faulty line and returns no actions at all, not even those of the lines before
// it. Blank lines and comments count in the reported line number, which starts from 1.
std::optional<QList<SimParticipant::Action>> SimParticipant::parse(const QString& script, QString* error)
{
    QList<Action> actions;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QString verb = trimmed.section(QLatin1Char(' '), 0, 0);
        // type keeps its text as written after the single space that follows the verb.
        const QString rest = verb == QLatin1String("type") ? line.trimmed().mid(5) : trimmed.section(QLatin1Char(' '), 1).trimmed();
        auto fail = [&](const QString& why) -> std::optional<QList<Action>> {
            if (error != nullptr)
                *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        };
        bool ok = false;
        if (verb == QLatin1String("click")) {
            Action action;
            action.kind = Action::Kind::Click;
            action.id = rest.toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("click needs a control id"));
            actions.append(action);
        } else if (verb == QLatin1String("choose")) {
            Action action;
            action.kind = Action::Kind::Choose;
            const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool valueOk = false;
            // Any other number of words leaves both flags false, so the test below refuses the
            // line.
            if (words.size() == 2) {
                action.id = words[0].toInt(&ok);
                action.value = words[1].toInt(&valueOk);
            }
            if (!ok || !valueOk)
                return fail(QStringLiteral("choose needs a control id and a number"));
            actions.append(action);
        } else if (verb == QLatin1String("key")) {
            const QKeySequence sequence = QKeySequence::fromString(rest, QKeySequence::PortableText);
            // A key sequence can hold several chords but an action holds one, so "Ctrl+K, Ctrl+C",
            // with a count of 2, is refused.
            if (rest.isEmpty() || sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
                return fail(QStringLiteral("unknown key '%1'").arg(rest));
            Action action;
            action.kind = Action::Kind::Key;
            action.key = sequence[0];
            action.text = textOfKey(rest, action.key);
            actions.append(action);
        } else if (verb == QLatin1String("type")) {
            // Each character is an action of its own, so the gap applies between them: "type abc"
            // becomes three keys 100 ms apart.
            for (const QChar c : rest)
                actions.append(keyOfCharacter(c));
        } else if (verb == QLatin1String("wait")) {
            Action action;
            action.kind = Action::Kind::Wait;
            action.ms = rest.toLongLong(&ok);
            // A negative wait is refused because scheduleNext() adds it to the time of the last
            // action, which would then move back.
            if (!ok || action.ms < 0)
                return fail(QStringLiteral("wait needs milliseconds"));
            actions.append(action);
        } else {
            return fail(QStringLiteral("unknown action '%1'").arg(verb));
        }
    }
    return actions;
}

SimParticipant::SimParticipant(ControlHost& host, QList<Action> actions)
    : m_host(host), m_actions(std::move(actions)), m_lastAction(clock().counts())
{
    // Set before the first action is booked, so that controls shown from now on get their time
    // noted. One shown earlier has no entry in m_shownAt and counts as shown at 0.
    m_host.setControlShownObserver([this](Control& control) { controlShown(control); });
    scheduleNext(m_lastAction);
}

SimParticipant::~SimParticipant()
{
    // The observer captures this, so it has to be gone before the object is. The signal is set
    // before the calls are cleared because destroying a call joins it, and an unset signal would
    // make that wait for the deadline.
    m_host.setControlShownObserver(nullptr);
    // Actions not run yet never run; one running on another thread is waited for.
    m_stop.set();
    m_calls.clear();
}

void SimParticipant::setNextScript(std::optional<QString> script)
{
    QMutexLocker lock(&nextScriptMutex);
    nextScript = std::move(script);
}

std::unique_ptr<SimParticipant> SimParticipant::forHost(ControlHost& host)
{
    std::optional<QString> script;
    {
        QMutexLocker lock(&nextScriptMutex);
        // The swap leaves nextScript empty, so a second host does not take the same script. A
        // script that is set but empty still counts: the variable is not read and the participant
        // has no actions.
        script.swap(nextScript);
    }
    if (!script) {
        const QString path = qEnvironmentVariable(SimParticipantVariable);
        if (path.isEmpty())
            return nullptr;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            complain(QStringLiteral("%1: cannot read '%2': %3").arg(QLatin1String(SimParticipantVariable), path,
                                                                    file.errorString()));
            return nullptr;
        }
        script = QString::fromUtf8(file.readAll());
    }
    QString error;
    std::optional<QList<Action>> actions = parse(*script, &error);
    if (!actions) {
        complain(QStringLiteral("simulated participant: %1").arg(error));
        return nullptr;
    }
    return std::make_unique<SimParticipant>(host, std::move(*actions));
}

qint64 SimParticipant::countsOfMs(qint64 ms) const
{
    // At 10,000,000 counts per second, 100 ms are 1,000,000 counts. The product is formed in 128
    // bits because at that rate more than 922,337,203,685 ms would overflow 64 bits.
    return qint64(__int128(ms) * clock().frequency() / 1000);
}

void SimParticipant::scheduleNext(qint64 notBefore)
{
    // Waits only move the next action on.
    qint64 at = m_lastAction;
    while (m_next < m_actions.size() && m_actions[m_next].kind == Action::Kind::Wait) {
        at += countsOfMs(m_actions[m_next].ms);
        ++m_next;
    }
    // Stored because m_next has already passed the waits: a later call for the same action, after
    // a pause for its control, must still count them.
    m_lastAction = at;
    if (m_next >= m_actions.size())
        return;
    // With the last action at 5,000,000 and a gap of 1,000,000 the next is due at 6,000,000. If
    // its control appeared only at 20,000,000, notBefore is 21,000,000 and wins.
    at = std::max(at + countsOfMs(ActionGapMs), notBefore);
    // Calls that ran are dropped; the one running now (when called from it) stays until later.
    std::erase_if(m_calls, [](const std::unique_ptr<IClock::TimedCall>& call) { return call->hasEnded(); });
    m_scheduled = true;
    m_calls.push_back(clock().callAt(at, m_stop, [this] {
        // act() works on the controls, so it runs directly only on the window's thread, or on the
        // application's when there is no window. With neither, it runs wherever the clock makes
        // the call.
        QThread* home = m_host.window() != nullptr ? m_host.window()->thread() : QCoreApplication::instance() != nullptr ? QCoreApplication::instance()->thread() : nullptr;
        if (home == nullptr || QThread::currentThread() == home)
            act();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { act(); }, Qt::QueuedConnection);
    }));
}

void SimParticipant::act()
{
    m_scheduled = false;
    if (m_next >= m_actions.size())
        return;
    const Action action = m_actions[m_next];
    const qint64 now = clock().counts();
    if (action.kind == Action::Kind::Click || action.kind == Action::Kind::Choose) {
        Control* control = m_host.visibleControl(action.id);
        // Nothing is booked while the control is missing. isFinished() stays false all the same,
        // because m_next has not moved.
        if (control == nullptr) {
            // Acts when the control appears.
            m_waitingForControl = true;
            return;
        }
        // A control shown at 3,000,000 may be used from 4,000,000; at 3,500,000 the action is
        // booked again for that instant. m_next stays put, so the next act() looks the control up
        // afresh.
        const qint64 shown = m_shownAt.value(action.id, 0) + countsOfMs(ActionGapMs);
        if (shown > now) {
            scheduleNext(shown);
            return;
        }
        m_waitingForControl = false;
        // The cursor and the flag are updated before the action runs, because a click may show
        // controls and so call controlShown(). With the flag cleared that only notes the time and
        // books no second call.
        ++m_next;
        m_lastAction = now;
        act(action, *control);
    } else {
        // Only keys get here, since scheduleNext() has already stepped over the waits.
        ++m_next;
        m_lastAction = now;
        m_host.pressKey(action.key, action.text);
    }
    // now was read before the action, so time that the action itself took counts towards the gap.
    scheduleNext(now);
}

void SimParticipant::act(const Action& action, Control& control)
{
    // A click on a disabled control goes nowhere.
    if (!control.isEnabled())
        return;
    // The casts rely on kind() matching the control's class. A choose on a button, check box or
    // radio button is a plain click and its value is ignored, while a click on a list or slider
    // only moves the focus.
    switch (control.kind()) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        static_cast<ButtonControl&>(control).click();
        return;
    case ControlKind::DropDown:
    case ControlKind::ListBox:
        control.setFocus();
        if (action.kind == Action::Kind::Choose)
            static_cast<ListControl&>(control).choose(action.value);
        return;
    case ControlKind::Slider:
        control.setFocus();
        if (action.kind == Action::Kind::Choose)
            static_cast<SliderControl&>(control).drag(action.value);
        return;
    case ControlKind::Edit:
        break;
    }
    control.setFocus();
}

void SimParticipant::controlShown(Control& control)
{
    const qint64 now = clock().counts();
    // Noted for every control, awaited or not, and overwritten when the same id appears again, so
    // act() measures from the latest appearance.
    m_shownAt.insert(control.id(), now);
    if (!m_waitingForControl || m_next >= m_actions.size() || m_actions[m_next].id != control.id())
        return;
    // Cleared before booking, so the same control appearing again does not book the action twice.
    m_waitingForControl = false;
    scheduleNext(now + countsOfMs(ActionGapMs));
}

} // namespace arvella::platform
