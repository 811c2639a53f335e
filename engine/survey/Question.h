#pragma once

#include "engine/flow/Trial.h"
#include "engine/survey/QuestionControls.h"

#include <QRect>

#include <memory>

namespace arvella {

class ARFont;
class ExpressionSetting;
class GraphicsBase;
class RunContext;
class RunControls;

// A trial answered through window controls that the engine places on the run window around a
// screen position (a rating scale, an edit box). It runs as any trial; the response collection
// places the controls when its response window opens (createControls) and removes them when it
// closes (destroyControls), and the run thread's waits offer window messages to handleMessage.
class Question : public Trial, public survey::QuestionControls
{
public:
    Question(const QString& name, const QString& baseText, ElementTypeCode type);
    ~Question() override;

    // ---- PropertyBag: hposition, vposition, fontheight
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element: font, fontstyle, position, mouse and inputdevice (which only sets the mouse
    // flag); everything else goes to the trial.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Trial
    // Nothing while the trial is prepared already.
    bool prepare() override;
    // The cursor follows /showmousecursor when given, else the mouse flag.
    void mouseCursorVisible() override;

    // Computes the rectangles of the controls (window pixels); false when measuring failed.
    virtual bool layout() = 0;

    bool usesMouse() const { return m_mouse; }
    // The question's own font, or null (the script's default font is used then).
    ARFont* ownFont() const { return m_font.get(); }
    // The font the question draws and measures with: its own, else the script's default.
    ARFont* font() const;

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

    // The run's context and its controls (null outside a run or without a run window).
    static RunContext* context();
    static RunControls* controls();
    // True while the run is simulated (monkey, fast run): the controls stay away then.
    static bool simulatedRun();
    // Some stop of the run is pending.
    static bool stopPending();
    // The centre of the controls in canvas pixels.
    qint64 centerX();
    qint64 centerY();
    // The right-to-left styles of the controls, as the engine's buttons take them.
    static bool rightToLeft();
    // A rectangle computed in 64 bits, clamped to the canvas (sizes 0 to the canvas's, the
    // position so that it stays on the canvas), then in window pixels.
    static QRect clampedToCanvas(qint64 x, qint64 y, qint64 width, qint64 height);

private:
    std::unique_ptr<ExpressionSetting> m_hposition;
    std::unique_ptr<ExpressionSetting> m_vposition;
    std::unique_ptr<ARFont> m_font;
    bool m_mouse = true;
};

} // namespace arvella
