#pragma once

#include "platform/controls/Controls.h"

#include <QHash>
#include <QPointer>

class QButtonGroup;

namespace arvella::platform {

// The controls as Qt Widgets: native child windows of the run window (the renderer's
// refreshChildWindows raises them over the presenter's surface after each present), made on the
// run thread, placed in device pixels. Buttons are QPushButton
// (never a default button: Enter does not click them by itself), edit boxes QLineEdit or, with
// several lines, QPlainTextEdit; check boxes QCheckBox, radio buttons QRadioButton in one
// exclusive QButtonGroup per group number, drop-downs a non-editable QComboBox, list boxes a
// QListWidget of single selection, sliders QSlider; right to left through the layout direction. A key typed while a
// control has the focus is held back from it by the window's input (see holdsKeys) and given to
// it again when the run's pump dispatches the message nobody consumed.
class QtControlHost : public ControlHost
{
public:
    explicit QtControlHost(QWidget* window);
    ~QtControlHost() override;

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
    Control* focusedControl() const override;
    // Keys are held back while a control has the focus, and, while there are controls or dialog
    // navigation is on, from the run window itself (whose own Tab handling would move the focus
    // into the controls); a child window of another kind keeps its keys.
    bool holdsKeys() const override;

    // The control whose window is widget (or holds it), or null.
    Control* controlOf(const QWidget* widget) const;

private:
    // The exclusive group of each radio group number (a group without buttons is made anew).
    QHash<int, QPointer<QButtonGroup>> m_radioGroups;
};

} // namespace arvella::platform
