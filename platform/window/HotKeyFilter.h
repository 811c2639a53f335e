#pragma once

#include <QMap>
#include <QObject>
#include <QtGlobal>

namespace arvella::platform {

class RunQueue;

// The ids of the run's hot keys: stand-ins for the global atoms the engine registers its hot keys
// under ("Ternwick.Arvella4.Ctrl+Q" and its siblings); a hot-key message carries one as wParam.
namespace HotKeyId {
inline constexpr quint32 CtrlQ = 0xC001;
inline constexpr quint32 CtrlB = 0xC002;
inline constexpr quint32 CtrlC = 0xC003;
inline constexpr quint32 CtrlD = 0xC004;
inline constexpr quint32 QuitCommand = 0xC005;
} // namespace HotKeyId

// The run's hot keys: an application-wide Qt event filter, installed while a run lasts, that turns
// a registered key combination pressed in any window of the program into a hot-key message
// (RunMessageId::HotKey: wParam the id, lParam the modifiers in the low and the virtual key in the
// high 16 bits) on the run queue, and keeps the key from the focused widget and from the
// program's shortcuts. A combination matches only with exactly its modifiers, as system hot keys
// do; an auto-repeated press posts again. Keys pressed while another program has the focus are
// not seen. Use on the GUI thread.
class HotKeyFilter final : public QObject
{
    Q_OBJECT

public:
    enum class Registration
    {
        Registered,
        AlreadyRegistered, // the combination belongs to another id
        InvalidKey         // id 0, virtual key outside 1..255, or unknown modifier bits
    };

    explicit HotKeyFilter(RunQueue& queue, QObject* parent = nullptr);
    ~HotKeyFilter() override;

    // Registers id for modifiers (HotKeyModifier flags) and virtualKey; registering an id again
    // replaces its combination.
    Registration registerHotKey(quint32 id, quint32 modifiers, quint32 virtualKey);
    // False when id was not registered.
    bool unregisterHotKey(quint32 id);
    void unregisterAll();
    // Ctrl+Q, Ctrl+B, Ctrl+C and Ctrl+D under their ids; false when one of them was refused.
    bool registerBuiltInHotKeys();
    bool isRegistered(quint32 id) const;

    // Starts and stops watching the application's key events; needs a QCoreApplication.
    void install();
    void uninstall();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Combination
    {
        quint32 modifiers;
        quint32 virtualKey;
    };

    RunQueue& m_queue;
    QMap<quint32, Combination> m_hotKeys;
    bool m_installed = false;
};

} // namespace arvella::platform
