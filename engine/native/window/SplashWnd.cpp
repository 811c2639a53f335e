/*
 * Shows a picture in a window without help from an event loop. create() clears the last result,
 * decodes the bytes into an opaque image, places and shows the window, then forces a paint.
 * paintEvent() records in m_pictureDrawn whether the picture went out, and create() reads that
 * flag straight after repaint() to decide its answer. The bytes sit in one process-wide store, so
 * setSplashPicture() has to come before a create() without arguments.
 */
#include "engine/native/window/SplashWnd.h"

#include "engine/native/host/ErrorReports.h"
#include "platform/window/WindowFacts.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

QByteArray& storedSplashPicture()
{
    static QByteArray bytes;
    return bytes;
}

} // namespace

QByteArray splashPicture()
{
    return storedSplashPicture();
}

void setSplashPicture(const QByteArray& bytes)
{
    storedSplashPicture() = bytes;
}

SplashWnd::SplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashWnd"));
    // Otherwise closing the splash while no other window is open could make Qt quit the
    // application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(Width, Height);
}

SplashWnd::~SplashWnd() = default;

bool SplashWnd::create()
{
    return create(splashPicture());
}

bool SplashWnd::create(const QByteArray& pictureBytes)
{
    // Both results are cleared first, so a repeated call is not judged by an earlier failure or
    // paint.
    m_failureText.clear();
    m_pictureDrawn = false;
    if (!loadPicture(pictureBytes))
        return false;

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        m_failureText = QStringLiteral("No desktop to show the splash picture on.");
        reportSystemError(QString(), __LINE__, Source);
        return false;
    }
    setGeometry(windowRect(screen->geometry()));
    setWindowTitle(QStringLiteral("Loading Arvella Experiment..."));
    show();
    if (platform::canStackWindows())
        raise();
    // Drawn now: the engine reads and builds the script without returning to an event loop.
    repaint();
    if (!m_pictureDrawn)
        m_failureText = QStringLiteral("The splash picture could not be drawn.");
    return isVisible() && m_pictureDrawn;
}

QRect SplashWnd::windowRect(const QRect& desktop)
{
    const int w = desktop.width();
    const int h = desktop.height();
    // A 1920 x 1080 desktop gives (735, 390) here and (1185, 690) as the outer corner, so the
    // rectangle's inclusive corner is (1184, 689).
    const QPoint topLeft((w - Width) / 2, (h - Height) / 2);
    const QPoint bottomRight((w + Width) / 2, (h + Height) / 2);
    // QRect's right and bottom are inclusive: the window ends one pixel before the outer edge.
    return QRect(topLeft, bottomRight - QPoint(1, 1)).translated(desktop.topLeft());
}

bool SplashWnd::loadPicture(const QByteArray& bytes)
{
    m_picture = QImage();
    if (bytes.isEmpty()) {
        m_failureText = QStringLiteral("There is no splash picture.");
        return false;
    }
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        m_failureText = QStringLiteral("The splash picture cannot be decoded.");
        return false;
    }
    // Transparent pixels over opaque white.
    QImage opaque(decoded.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(QPoint(0, 0), decoded);
    // Ended before the assignment so that m_picture can share the pixels; QImage makes a deep copy
    // of an image still being painted.
    painter.end();
    m_picture = opaque;
    return true;
}

bool SplashWnd::drawPicture(QPainter& painter)
{
    if (m_picture.isNull())
        return true;
    if (!painter.isActive()) {
        reportSystemError(QString(), __LINE__, Source);
        return false;
    }
    painter.drawImage(QPoint(0, 0), m_picture, QRect(0, 0, Width, Height));
    return true;
}

void SplashWnd::paintEvent(QPaintEvent* event)
{
    if (event->region().isEmpty())
        return;
    QPainter painter(this);
    // drawPicture() also answers true when there is no picture, hence the null test: an empty
    // paint must not count as drawn.
    if (drawPicture(painter) && !m_picture.isNull())
        m_pictureDrawn = true;
}

} // namespace arvella
