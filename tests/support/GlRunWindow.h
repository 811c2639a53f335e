#pragma once

// A run window with the OpenGL renderer open on it, for the tests that run in a child process on
// Qt's X11 platform (under Xvfb), with the messages of the run captured.

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "platform/present/GlPresenter.h"
#include "tests/support/MessageCapture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <memory>

namespace arvella::testsupport {

struct GlRunWindow
{
    GlRunWindow(double width, double height)
        : width(std::make_unique<ExpressionSetting>(nullptr, width, ExpressionSetting::Horizontal, ARExtent::Px)),
          height(std::make_unique<ExpressionSetting>(nullptr, height, ExpressionSetting::Vertical, ARExtent::Px))
    {
        window = std::make_unique<RunWindow>(run.context);
        renderer = std::make_unique<Direct2DGraphics>(run.context);
        renderer->setWindowSize(this->width.get(), this->height.get());
    }
    ~GlRunWindow()
    {
        renderer.reset();
        window.reset();
    }

    bool open() { return renderer->initialize() && window->create() && renderer->open(); }

    platform::GlPresenter* gl() { return dynamic_cast<platform::GlPresenter*>(&renderer->presenter()); }

    // The run window's client area as the X server shows it (children included).
    QImage shown() const
    {
        QCoreApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage();
    }

    arvella::testing::MessageCapture run;
    std::unique_ptr<ExpressionSetting> width;
    std::unique_ptr<ExpressionSetting> height;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<Direct2DGraphics> renderer;
};

} // namespace arvella::testsupport
