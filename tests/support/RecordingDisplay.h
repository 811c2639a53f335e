#pragma once

// A display for the stimulus tests: text is measured with fixed metrics, and every drawing call a
// stimulus makes is written to a log ("fill 10,20 30x40 255,0,0,255") that the tests read back.
// Surfaces are numbered handles that are never drawn; the display keeps a surface generation that
// a test can advance to stand for a lost and re-created primary surface.

#include "tests/support/DisplayTestSupport.h"

#include "engine/expressions/ColorSetting.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>

namespace arvella::testing {

class RecordingDisplay : public StubDisplay
{
public:
    // Text metrics: every character is CharWidth pixels wide, every line LineHeight high.
    static constexpr qint32 CharWidth = 10;
    static constexpr qint32 LineHeight = 20;

    RecordingDisplay(RunContext& context, qint32 width = 800, qint32 height = 600) : StubDisplay(context)
    {
        m_screenRect = QRect(0, 0, width, height);
        m_refreshRate = 60;
    }

    static QString rectText(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    static QString colorText(ColorSetting& c)
    {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(c.channelByte(ColorSetting::Red))
            .arg(c.channelByte(ColorSetting::Green))
            .arg(c.channelByte(ColorSetting::Blue))
            .arg(c.channelByte(ColorSetting::Alpha));
    }
    static qint32 handle(GraphicsSurface* surface) { return qint32(reinterpret_cast<quintptr>(surface)); }

    // Lines wrap at word boundaries when a width above 0 comes in; the size is the widest line by
    // the number of lines. A text of one word wider than the width overflows it.
    bool measureText(const QString& text, ARFont*, qint32 alignment, qint32& width, qint32& height) override
    {
        log << QStringLiteral("measure \"%1\" align %2 width %3").arg(text).arg(alignment).arg(width);
        if (text.isEmpty()) {
            width = 0;
            height = 0;
            return true;
        }
        const qint32 wrap = width;
        qint32 widest = 0;
        qint32 lines = 0;
        for (const QString& paragraph : text.split(u'\n')) {
            qint32 line = 0;
            ++lines;
            for (const QString& word : paragraph.split(u' ')) {
                const qint32 w = qint32(word.size()) * CharWidth;
                const qint32 withWord = line == 0 ? w : line + CharWidth + w;
                if (wrap > 0 && line > 0 && withWord > wrap) {
                    widest = qMax(widest, line);
                    ++lines;
                    line = w;
                } else {
                    line = withWord;
                }
            }
            widest = qMax(widest, line);
        }
        width = widest;
        height = lines * LineHeight;
        return true;
    }

    bool fillScreenRect(const QRect& rect, ColorSetting& color) override
    {
        log << QStringLiteral("fill %1 %2").arg(rectText(rect), colorText(color));
        return fillsSucceed;
    }
    bool fillRect(GraphicsSurface* surface, const QRect& rect, ColorSetting& color) override
    {
        log << QStringLiteral("fill surface %1 %2 %3")
                   .arg(handle(surface))
                   .arg(rectText(rect), colorText(color));
        return true;
    }
    bool createTextSurface(qint32 width, qint32 height, const QString& text, ColorSetting& textColor,
                           ColorSetting& backgroundColor, bool transparent, qint32 alignment, ARFont*,
                           const QRect* textRect, bool, GraphicsSurface*& surface,
                           quint64* generation) override
    {
        log << QStringLiteral("text surface %1x%2 \"%3\" color %4 background %5%6 align %7%8")
                   .arg(width)
                   .arg(height)
                   .arg(text, colorText(textColor), colorText(backgroundColor),
                        transparent ? QStringLiteral(" transparent") : QString())
                   .arg(alignment)
                   .arg(textRect ? QStringLiteral(" in ") + rectText(*textRect) : QString());
        if (width == 0 || height == 0)
            return true;
        return makeSurface(surface, generation);
    }
    // The renderer's rule: a surface of an earlier generation is released and made again.
    bool ensureTextSurface(qint32 width, qint32 height, const QString& text, ColorSetting& textColor,
                           ColorSetting& backgroundColor, bool transparent, qint32 alignment, ARFont* font,
                           const QRect* textRect, bool rightToLeft, GraphicsSurface*& surface,
                           quint64* generation) override
    {
        if (surface && (!generation || *generation == m_generation))
            return true;
        if (surface) {
            releaseSurface(surface);
            surface = nullptr;
        }
        return createTextSurface(width, height, text, textColor, backgroundColor, transparent, alignment,
                                 font, textRect, rightToLeft, surface, generation);
    }
    bool createShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                            GraphicsSurface*& surface, quint64* generation) override
    {
        log << QStringLiteral("shape surface %1x%2 shape %3 color %4")
                   .arg(width)
                   .arg(height)
                   .arg(shape)
                   .arg(colorText(color));
        if (width == 0 || height == 0)
            return true;
        return makeSurface(surface, generation);
    }
    bool ensureShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                            GraphicsSurface*& surface, quint64* generation) override
    {
        if (surface && (!generation || *generation == m_generation))
            return true;
        if (surface) {
            releaseSurface(surface);
            surface = nullptr;
        }
        return createShapeSurface(width, height, shape, color, surface, generation);
    }
    bool drawSurface(const QRect& destination, GraphicsSurface* source, const QRect& sourceRect, qint32,
                     GraphicsSurface* target) override
    {
        log << QStringLiteral("draw %1 at %2 from %3%4")
                   .arg(handle(source))
                   .arg(rectText(destination), rectText(sourceRect),
                        target ? QStringLiteral(" into %1").arg(handle(target)) : QString());
        return true;
    }
    bool drawText(const QString& text, ColorSetting& textColor, ColorSetting&, bool, qint32 alignment,
                  ARFont*, const QRect& rect, const QRect* textRect, bool, GraphicsSurface* target) override
    {
        log << QStringLiteral("text \"%1\" color %2 align %3 at %4%5 into %6")
                   .arg(text, colorText(textColor))
                   .arg(alignment)
                   .arg(rectText(rect), textRect ? QStringLiteral(" in ") + rectText(*textRect) : QString())
                   .arg(handle(target));
        return true;
    }
    // Images are read from their files for their size only ("image surface 40x30 dot.png").
    bool loadImage(const QString& fileName) override
    {
        qint32 width = 0;
        qint32 height = 0;
        return imageSize(fileName, width, height);
    }
    bool imageSize(const QString& fileName, qint32& width, qint32& height) override
    {
        const QSize size = QImageReader(fileName).size();
        if (!size.isValid())
            return false;
        width = size.width();
        height = size.height();
        return true;
    }
    bool createImageSurface(const QString& imageName, qint32 width, qint32 height, qint32, ColorSetting&,
                            GraphicsSurface*& surface, quint64* generation) override
    {
        log << QStringLiteral("image surface %1x%2 %3").arg(width).arg(height).arg(QFileInfo(imageName).fileName());
        return makeSurface(surface, generation);
    }
    // Logged only while erasing succeeds.
    bool eraseRect(const QRect& rect) override
    {
        if (erasesSucceed)
            log << QStringLiteral("erase %1").arg(rectText(rect));
        return erasesSucceed;
    }
    // Logged only while presents succeed: the stub's frames are never shown.
    bool present(bool waitForVerticalBlank, bool force) override
    {
        if (presentsSucceed)
            log << QStringLiteral("present%1%2").arg(waitForVerticalBlank ? QStringLiteral(" vblank") : QString(),
                                                     force ? QStringLiteral(" forced") : QString());
        return presentsSucceed;
    }
    bool releaseSurface(GraphicsSurface* surface) override
    {
        if (!surface)
            return false;
        log << QStringLiteral("release %1").arg(handle(surface));
        m_live.erase(handle(surface));
        return true;
    }

    // Stands for a lost primary surface made again: every surface made so far is stale.
    void advanceGeneration() { ++m_generation; }
    // Surfaces made and not released.
    int liveSurfaces() const { return int(m_live.size()); }
    // The log lines that start with prefix.
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList lines;
        for (const QString& line : log) {
            if (line.startsWith(prefix))
                lines << line;
        }
        return lines;
    }

    QStringList log;
    bool fillsSucceed = true;
    bool presentsSucceed = false;
    // Clearing rectangles of the screen (the primary surface) succeeds.
    bool erasesSucceed = false;

private:
    bool makeSurface(GraphicsSurface*& surface, quint64* generation)
    {
        surface = reinterpret_cast<GraphicsSurface*>(quintptr(++m_lastSurface));
        m_live[m_lastSurface] = true;
        if (generation)
            *generation = m_generation;
        return true;
    }

    qint32 m_lastSurface = 0;
    quint64 m_generation = 1;
    std::map<qint32, bool> m_live;
};

} // namespace arvella::testing
