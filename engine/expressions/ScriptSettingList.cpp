/*
 * Keeps settings in a doubly linked list whose links lie in the settings themselves, so appending
 * and removing allocate nothing.
 */
#include "engine/expressions/ScriptSettingList.h"

#include "engine/expressions/ExpressionSetting.h"

namespace arvella {

ScriptSettingList::~ScriptSettingList()
{
    detachAll();
}

void ScriptSettingList::append(ExpressionSetting* setting)
{
    setting->m_previous = m_last;
    setting->m_next = nullptr;
    if (m_last)
        m_last->m_next = setting;
    else
        m_first = setting;
    m_last = setting;
}

void ScriptSettingList::remove(ExpressionSetting* setting)
{
    // Without a previous setting, m_first moves only if it is this setting, so an unlinked one
    // leaves the list's ends alone.
    if (setting->m_previous)
        setting->m_previous->m_next = setting->m_next;
    else if (m_first == setting)
        m_first = setting->m_next;
    if (setting->m_next)
        setting->m_next->m_previous = setting->m_previous;
    else if (m_last == setting)
        m_last = setting->m_previous;
    setting->m_previous = nullptr;
    setting->m_next = nullptr;
}

ExpressionSetting* ScriptSettingList::next(const ExpressionSetting* setting)
{
    return setting->m_next;
}

QList<ExpressionSetting*> ScriptSettingList::settings() const
{
    QList<ExpressionSetting*> list;
    for (ExpressionSetting* setting = m_first; setting; setting = setting->m_next)
        list.append(setting);
    return list;
}

void ScriptSettingList::detachAll()
{
    while (ExpressionSetting* setting = m_first) {
        // Unlinking moves m_first on, which ends the loop, and the setting is off the list before
        // forgetScript runs.
        remove(setting);
        setting->forgetScript();
    }
}

} // namespace arvella
