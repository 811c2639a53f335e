#pragma once

#include "platform/controls/Controls.h"

#include <memory>

namespace arvella::platform {

class SimControlHost;
class SimParticipant;

// The simulated controls: a model of each control (text, focus, pushed look, visibility,
// rectangle, font, selection) that behaves as the system's controls do with keys and clicks and
// logs every event with the virtual time to simControlLog(). Deterministic; no window is made.
// When ARVELLA_SIM_PARTICIPANT names a file of actions (or SimParticipant::setNextScript gave
// one), the host runs the simulated participant on it.
class SimControlHost : public ControlHost
{
public:
    explicit SimControlHost(QWidget* window);
    ~SimControlHost() override;

    std::unique_ptr<ButtonControl> createButton(int id, const QString& caption, const QRect& rect,
                                                bool rightToLeft) override;
    std::unique_ptr<EditControl> createEdit(int id, const QRect& rect, bool multiline, bool rightToLeft) override;
    std::unique_ptr<OptionButtonControl> createOptionButton(ControlKind kind, int id, const QString& caption,
                                                            const QRect& rect, int group, bool rightToLeft) override;
    std::unique_ptr<ListControl> createList(ControlKind kind, int id, const QRect& rect, bool rightToLeft) override;
    std::unique_ptr<SliderControl> createSlider(int id, const QRect& rect, bool vertical, bool ticks,
                                                bool rightToLeft) override;
    void focusWindow() override;
    void beep() override;
    Control* focusedControl() const override { return m_focused; }

    // The participant the host runs, or null.
    SimParticipant* participant() const { return m_participant.get(); }

    // Model operations of the controls.
    void setFocusTo(Control* control);
    void record(const Control* control, const QString& event, const QRect& rect, const QString& text,
                const QString& font);

protected:
    void logEvent(const Control* control, const QString& event) override;

private:
    friend class SimControlModel;
    // A control just made: into the host, logged, shown.
    template <typename T> std::unique_ptr<T> made(std::unique_ptr<T> control)
    {
        add(*control);
        logEvent(control.get(), QStringLiteral("create"));
        controlShown(*control);
        return control;
    }
    void forget(Control& control);

    Control* m_focused = nullptr;
    std::unique_ptr<SimParticipant> m_participant;
};

// The log's description of a font: "system" for none.
QString fontDescription(const std::optional<QFont>& font);

} // namespace arvella::platform
