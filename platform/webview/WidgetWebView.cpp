#include "platform/webview/WidgetWebView.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace arvella::platform {

WidgetWebView::~WidgetWebView() = default;

void WidgetWebView::adopt(QWidget* window, const QRect& rect)
{
    window->setAttribute(Qt::WA_NativeWindow);
    window->setAttribute(Qt::WA_DontCreateNativeAncestors);
    window->setContextMenuPolicy(Qt::NoContextMenu);
    m_rect = rect;
    place();
    // A new page is empty, and complete: about:blank without a load to wait for.
    m_url = QUrl(QStringLiteral("about:blank"));
    m_complete = true;
}

void WidgetWebView::forget()
{
    setCursorHidden(false);
    m_complete = false;
}

void WidgetWebView::place()
{
    QWidget* window = widget();
    if (window == nullptr)
        return;
    const QWidget* parent = window->parentWidget();
    const qreal ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
    const QRect geometry =
        QRectF(m_rect.x() / ratio, m_rect.y() / ratio, m_rect.width() / ratio, m_rect.height() / ratio).toAlignedRect();
    // A window embedded into the run window's native window lies in that window's coordinates.
    if (window->isWindow() && window->windowHandle() != nullptr && window->windowHandle()->parent() != nullptr) {
        window->resize(geometry.size());
        window->windowHandle()->setPosition(geometry.topLeft());
        return;
    }
    window->setGeometry(geometry);
}

void WidgetWebView::setRect(const QRect& rect)
{
    m_rect = rect;
    place();
}

void WidgetWebView::show()
{
    QWidget* window = widget();
    if (window == nullptr)
        return;
    window->show();
    // Shown, a window of its own embedded in the run window takes the place it was last given as
    // a widget: it is placed again.
    place();
}

void WidgetWebView::hide()
{
    if (QWidget* window = widget())
        window->hide();
}

bool WidgetWebView::isVisible() const
{
    const QWidget* window = widget();
    return window != nullptr && !window->isHidden();
}

void WidgetWebView::navigate(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile);
    load(url.isValid() ? url : QUrl(address));
}

void WidgetWebView::started(const QUrl& url)
{
    m_url = url;
    m_complete = false;
}

void WidgetWebView::completed(bool ok)
{
    m_complete = true;
    if (m_completeHandler)
        m_completeHandler(ok);
}

void WidgetWebView::setCursorHidden(bool hidden)
{
    // The page sets cursors of its own on its widgets: only the application's override cursor
    // is above them. A hidden cursor is what the run window shows too then.
    if (hidden == m_cursorHidden)
        return;
    m_cursorHidden = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace arvella::platform
