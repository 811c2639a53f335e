#pragma once

// Stand-ins shared by the display tests: a run for the display to work in, a display that draws
// nothing and whose screen facts the test sets, and a computer whose layout direction the test
// gives.

#include "engine/display/GraphicsBase.h"
#include "engine/host/ComputerBase.h"
#include "engine/host/RunContext.h"
#include "engine/script/Script.h"

namespace arvella::testing {

// A run context and the current script that holds it: a display made with the context converts
// the extents of every setting while it exists. Make it before the display.
struct DisplayTestRun
{
    RunContext context;
    std::unique_ptr<Script> script = Script::create(&context);
};

class StubDisplay : public GraphicsBase
{
public:
    explicit StubDisplay(RunContext& context, qint32 verticalBlankMode = vblankmode::NotSupported)
        : GraphicsBase(context, QStringLiteral("Test")), m_verticalBlankMode(verticalBlankMode)
    {
    }

    bool initialize() override { return true; }
    bool open() override { return true; }
    bool loadImage(const QString&) override { return false; }
    bool imageSize(const QString&, qint32&, qint32&) override { return false; }
    bool loadAnimation(const QString&) override { return false; }
    bool measureText(const QString&, ARFont*, qint32, qint32&, qint32&) override { return false; }
    bool writeScreenFile(const QString&) override { return false; }
    bool fillRect(GraphicsSurface*, const QRect&, ColorSetting&) override { return false; }
    bool fillScreenRect(const QRect&, ColorSetting&) override { return false; }
    bool setTransparentColor(const QString&, ColorSetting&) override { return false; }
    bool drawSurface(const QRect&, GraphicsSurface*, const QRect&, qint32, GraphicsSurface*) override
    {
        return false;
    }
    bool drawText(const QString&, ColorSetting&, ColorSetting&, bool, qint32, ARFont*, const QRect&,
                  const QRect*, bool, GraphicsSurface*) override
    {
        return false;
    }
    bool eraseRect(const QRect&) override { return false; }
    qint32 verticalBlankMode() override { return m_verticalBlankMode; }
    void releasePrimary() override {}
    bool createOffScreenSurface(qint32, qint32, ColorSetting&, GraphicsSurface*&, quint64*) override
    {
        return false;
    }
    bool createImageSurface(const QString&, qint32, qint32, qint32, ColorSetting&, GraphicsSurface*&,
                            quint64*) override
    {
        return false;
    }
    bool drawImage(const QString&, GraphicsSurface*, const QRect&, qint32, ColorSetting&) override
    {
        return false;
    }
    bool createShapeSurface(qint32, qint32, qint32, ColorSetting&, GraphicsSurface*&, quint64*) override
    {
        return false;
    }
    bool createTextSurface(qint32, qint32, const QString&, ColorSetting&, ColorSetting&, bool, qint32,
                           ARFont*, const QRect*, bool, GraphicsSurface*&, quint64*) override
    {
        return false;
    }
    bool drawLabels(const QRect&, const QRect&, ARFont*, const QList<QRect>&, const QStringList&) override
    {
        return false;
    }
    bool releaseSurface(GraphicsSurface*) override { return false; }
    bool waitForVerticalBlank() override { return false; }
    bool waitForVerticalBlankEnd() override { return false; }
    bool pollVerticalBlankEnd() override { return false; }
    bool present(bool, bool) override { return false; }

private:
    qint32 m_verticalBlankMode;
};

// A computer whose layout direction the test gives.
class TestComputer final : public ComputerBase
{
public:
    explicit TestComputer(bool rightToLeft) : m_rightToLeft(rightToLeft) {}
    QString osVersionName() override { return QStringLiteral("Test"); }
    bool isRightToLeft() override { return m_rightToLeft; }
    void updateMemoryStatus() override {}

private:
    bool m_rightToLeft;
};

} // namespace arvella::testing
