#pragma once

#include "engine/survey/RunControls.h"

#include <memory>

namespace arvella {

namespace platform {
class ControlHost;
}

class RunWindow;

// The run window's controls on the platform's window controls (Qt Widgets, or the simulated
// model): the run window makes them and installs them in its run context while it lives. Fonts
// become toolkit fonts through toQFont, the one conversion the renderer's measuring uses too.
class NativeRunControls final : public RunControls
{
public:
    NativeRunControls(RunWindow& window, platform::ControlHost& host);

    std::unique_ptr<RunButton> createButton(int id, const QString& caption, const PixelRect& rect,
                                            bool rightToLeft) override;
    std::unique_ptr<RunEdit> createEdit(int id, const PixelRect& rect, bool multiline, bool rightToLeft) override;
    std::unique_ptr<RunOptionButton> createCheckBox(int id, const QString& caption, const PixelRect& rect,
                                                    bool rightToLeft) override;
    std::unique_ptr<RunOptionButton> createRadioButton(int id, const QString& caption, const PixelRect& rect,
                                                       int group, bool rightToLeft) override;
    std::unique_ptr<RunList> createList(int id, const PixelRect& rect, bool listBox, bool rightToLeft) override;
    std::unique_ptr<RunSlider> createSlider(int id, const PixelRect& rect, bool vertical, bool ticks,
                                            bool rightToLeft) override;
    bool dialogMode() const override;
    void setDialogMode(bool on) override;
    void focusRunWindow() override;
    void beep() override;

private:
    RunWindow& m_window;
    platform::ControlHost& m_host;
};

} // namespace arvella
