#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace arvella {

// The picture the host hands over when the engine starts (PNG bytes; empty when none), shown by
// the splash window while a script is read and built. GUI thread.
QByteArray splashPicture();
void setSplashPicture(const QByteArray& bytes);

// The small topmost window that shows the splash picture, centred on the desktop, while a script
// is read and built, before the run window appears. The window is 450 x 300 pixels; the picture is
// drawn at its top left corner (a larger one is cut at the right and bottom, a smaller one leaves
// the rest unpainted); transparent pixels show white.
//
// A splash is a courtesy, never a condition of the run: when create() answers false (no picture,
// a picture that does not decode, no screen), the host logs failureText() and goes on reading and
// building the script without a splash. The host deletes the window once the script is built, or
// when building fails. GUI thread; needs a QApplication.
class SplashWnd final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 450;
    static constexpr int Height = 300;

    // No picture and no window shown yet.
    SplashWnd();
    ~SplashWnd() override;

    // Decodes the splash picture, places the window in the middle of the desktop, shows it on top
    // titled "Loading Arvella Experiment..." and draws the picture at once. True when the window
    // shows with its picture drawn; false with no window shown when the picture is missing or
    // does not decode (failureText says which), or when no desktop can be found (reported as a
    // system error).
    bool create();
    // The same with picture bytes of the caller's instead of splashPicture().
    bool create(const QByteArray& pictureBytes);

    // The window rectangle for a desktop: (w - 450) / 2, (h - 300) / 2 to (w + 450) / 2,
    // (h + 300) / 2, in integer division, offset by the desktop's origin.
    static QRect windowRect(const QRect& desktop);

    // Why the last create() answered false; empty after a success.
    QString failureText() const { return m_failureText; }
    // The picture as it is drawn (opaque, white where the picture was transparent); null until
    // loaded.
    const QImage& picture() const { return m_picture; }
    // True once the picture was drawn into the window.
    bool pictureDrawn() const { return m_pictureDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decodes the bytes into an opaque picture; false for empty or undecodable bytes.
    bool loadPicture(const QByteArray& bytes);
    // Paints the picture; true without a picture.
    bool drawPicture(QPainter& painter);

    QImage m_picture;
    QString m_failureText;
    bool m_pictureDrawn = false;
};

} // namespace arvella
