#pragma once

#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace arvella::platform {

class Control;
class ControlHost;

// The environment variable naming the simulated participant's file of actions.
inline constexpr char SimParticipantVariable[] = "ARVELLA_SIM_PARTICIPANT";

// A participant acting on the run window's controls on the clock's time, from a script of actions,
// one a line (blank lines and lines starting with # are skipped):
//   click ID    waits until a visible control with that id exists, then clicks it (a check box
//               toggles, a radio button is chosen; other kinds get the focus)
//   choose ID N as click, then selects item N (from 0) of a drop-down or list box, or drags a
//               slider to position N
//   key NAME    a key pressed and released (Qt key names: Tab, Return, Escape, Left, 3, a; with
//               modifiers as in Ctrl+Return), the way a real key goes: the run's hot keys, the
//               run queue and its filters, then the focused control
//   type TEXT   each character of the rest of the line as a key
//   wait MS     MS milliseconds pass
// Each action happens 100 ms after the previous one, and a click 100 ms after its control
// appeared when that was later. The actions are events of the clock (IClock::callAt), so the
// run's idle waits wake for them. Run thread only.
class SimParticipant
{
public:
    static constexpr qint64 ActionGapMs = 100;

    struct Action
    {
        enum class Kind
        {
            Click,
            Choose,
            Key,
            Wait
        };
        Kind kind = Kind::Wait;
        int id = 0;                // Click, Choose
        int value = 0;             // Choose: the item or position
        QKeyCombination key;       // Key
        QString text;              // Key: what the key types
        qint64 ms = 0;             // Wait
    };

    // The actions of a script; nothing, with the line and its fault in error, when a line is wrong.
    static std::optional<QList<Action>> parse(const QString& script, QString* error = nullptr);

    // Starts acting on host's controls now.
    SimParticipant(ControlHost& host, QList<Action> actions);
    ~SimParticipant();
    SimParticipant(const SimParticipant&) = delete;
    SimParticipant& operator=(const SimParticipant&) = delete;

    // True once every action was carried out.
    bool isFinished() const { return m_next >= m_actions.size() && !m_scheduled; }
    // Actions carried out so far.
    int actionsDone() const { return int(m_next); }

    // The script the participant of the next simulated control host takes instead of the file of
    // ARVELLA_SIM_PARTICIPANT (once); nothing clears it.
    static void setNextScript(std::optional<QString> script);
    // The participant for a new simulated host: from the next script or the file; null without
    // either. A script that cannot be read or parsed is reported on stderr and gives none.
    static std::unique_ptr<SimParticipant> forHost(ControlHost& host);

private:
    void scheduleNext(qint64 notBefore);
    void act();
    // A click or choice on control.
    static void act(const Action& action, Control& control);
    void controlShown(Control& control);
    qint64 countsOfMs(qint64 ms) const;

    ControlHost& m_host;
    QList<Action> m_actions;
    qsizetype m_next = 0;
    bool m_scheduled = false;
    bool m_waitingForControl = false;
    // When the last action happened (the start, before the first).
    qint64 m_lastAction = 0;
    // When each control id last appeared.
    QHash<int, qint64> m_shownAt;
    WaitSignal m_stop;
    std::vector<std::unique_ptr<IClock::TimedCall>> m_calls;
};

} // namespace arvella::platform
