#pragma once

#include "platform/input/IKeySource.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

namespace arvella::platform {

// The simulated keyboard: the key events Qt delivers to the program's windows (offscreen, keys sent
// by tests, or any platform), stamped when delivered, and keys injected directly. A key's code is
// taken from its native key code on xcb and wayland, else from its Qt key; auto-repeats are dropped.
class SimKeySource final : public QObject, public IKeySource
{
    Q_OBJECT

public:
    // window: the only window whose keys count (null: every window).
    explicit SimKeySource(QWindow* window = nullptr);
    ~SimKeySource() override;

    void setWindow(QWindow* window) { m_window = window; }

    Kind kind() const override { return Kind::Sim; }
    QString description() const override;
    bool start(KeyRing& ring, QString& error) override;
    void stop() override;

    // Puts one transition into the ring as if the keyboard had sent it; stamp -1 stamps it now.
    // False when the source is not started.
    bool inject(quint32 keyCode, bool pressed, qint64 stamp = -1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyRing* m_ring = nullptr;
    QPointer<QWindow> m_window;
    bool m_anyWindow = true;
    bool m_installed = false;
};

} // namespace arvella::platform
