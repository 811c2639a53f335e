#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <mutex>

namespace arvella::platform {

// The environment variable naming the file the simulated controls write their log to.
inline constexpr char SimControlLogFileVariable[] = "ARVELLA_SIM_CONTROL_LOG";

// One event of the simulated controls: a control made, moved, shown, hidden, given a text, a font,
// the focus or the pushed look, clicked, checked or unchecked, filled, selected, its list opened or
// closed, positioned or destroyed, or a beep.
struct SimControlRecord
{
    // The clock's counts when it happened.
    qint64 time = 0;
    // "create", "move", "show", "hide", "text", "font", "focus", "pushed", "released", "click",
    // "check", "uncheck", "items", "select", "popup", "closeup", "range", "position", "destroy",
    // "beep".
    QString event;
    int id = 0;
    // "button", "edit", "multiline", "checkbox", "radio", "dropdown", "listbox",
    // "slider/horizontal", "slider/vertical" ("" for a beep).
    QString kind;
    QRect rect;
    // The caption, the edit box's text, the selected item's text or the slider's position.
    QString text;
    // "system", or family/pixel size/weight with "/italic", "/underline", "/strikeout" as they apply.
    QString font;
};

// What the simulated controls did, in order: in memory (the oracle of in-process tests) and, when
// ARVELLA_SIM_CONTROL_LOG names a file, as one line per event appended there:
//   time in milliseconds, event, id, kind, x,y,width,height, text, font
// separated by tabs (tabs and line breaks in a text written as \t and \n). Safe from any thread.
class SimControlLog
{
public:
    SimControlLog() = default;
    SimControlLog(const SimControlLog&) = delete;
    SimControlLog& operator=(const SimControlLog&) = delete;

    void append(const SimControlRecord& record);
    QList<SimControlRecord> records() const;
    // The records of one event kind, in order.
    QList<SimControlRecord> records(const QString& event) const;
    void clear();

    // The file line of a record (with its line break), the time in milliseconds of frequency.
    static QByteArray line(const SimControlRecord& record, qint64 frequency);

private:
    mutable std::mutex m_mutex;
    QList<SimControlRecord> m_records;
};

// The process's control log, which every simulated control host writes.
SimControlLog& simControlLog();

} // namespace arvella::platform
