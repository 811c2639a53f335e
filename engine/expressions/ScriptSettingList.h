#pragma once

#include <QList>

namespace arvella {

class ExpressionSetting;

// The settings made while a script exists, in creation order: what the script's build compiles in
// its last step (compileScriptSettings). The script owns the list; the list owns no setting. It is
// linked through the settings themselves, so that a setting leaves it in constant time when it is
// destroyed. One thread builds and runs a script; nothing here is locked.
class ScriptSettingList
{
public:
    ScriptSettingList() = default;
    // Detaches every setting still on the list (detachAll).
    ~ScriptSettingList();
    ScriptSettingList(const ScriptSettingList&) = delete;
    ScriptSettingList& operator=(const ScriptSettingList&) = delete;

    // Links the setting at the end. It must be on no list.
    void append(ExpressionSetting* setting);
    // Unlinks the setting, which must be on this list.
    void remove(ExpressionSetting* setting);

    // The oldest setting, and the one made after the given one; null at the end.
    ExpressionSetting* first() const { return m_first; }
    static ExpressionSetting* next(const ExpressionSetting* setting);
    bool isEmpty() const { return m_first == nullptr; }
    // Every setting, oldest first (observing).
    QList<ExpressionSetting*> settings() const;

    // The script is going away: every setting still on the list leaves it and forgets the script,
    // and its compiled tree (which names the script's properties, elements and functions) is
    // dropped, so that the setting compiles afresh at its next evaluation instead of reaching into
    // what the script owned.
    void detachAll();

private:
    ExpressionSetting* m_first = nullptr;
    ExpressionSetting* m_last = nullptr;
};

} // namespace arvella
