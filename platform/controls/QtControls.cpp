#include "platform/controls/QtControls.h"

#include "platform/window/WindowInputTranslator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

namespace arvella::platform {

namespace {

// What the host needs of each of its controls' widgets.
class QtWidgetControl
{
public:
    virtual ~QtWidgetControl() = default;
    virtual QWidget* widget() const = 0;
};

// The key event a message was translated from, to be delivered to a control at last.
QKeyEvent keyEventOf(const RunMessage& message)
{
    const KeyInput* input = message.payloadAs<KeyInput>();
    const QEvent::Type type = isKeyDown(message) ? QEvent::KeyPress : QEvent::KeyRelease;
    if (input == nullptr)
        return QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier);
    return QKeyEvent(type, input->qtKey, input->modifiers, input->nativeScanCode, input->nativeVirtualKey, 0,
                     input->text, input->autoRepeat);
}

bool isTab(const RunMessage& message)
{
    const int key = keyOfMessage(message).key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// The widget of a control and what every kind does with it alike.
template <typename Base, typename Widget> class QtControl : public Base, public QtWidgetControl
{
public:
    template <typename... Args>
    QtControl(QtControlHost& host, Widget* widget, const QRect& rect, Args&&... args)
        : Base(host, std::forward<Args>(args)...), m_widget(widget), m_rect(rect)
    {
        m_widget->setAttribute(Qt::WA_NativeWindow);
        m_widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
        if (this->isRightToLeft())
            m_widget->setLayoutDirection(Qt::RightToLeft);
        place(rect);
        m_widget->show();
    }
    ~QtControl() override { delete m_widget.data(); }

    QWidget* widget() const override { return m_widget.data(); }
    bool exists() const override { return Base::exists() && !m_widget.isNull(); }
    QRect rect() const override { return m_rect; }
    // The control's own visibility, whether or not the run window shows.
    bool isVisible() const override { return exists() && !m_widget->isHidden(); }
    void show() override
    {
        if (!exists() || !m_widget->isHidden())
            return;
        m_widget->show();
        this->host()->controlShown(*this);
    }
    void hide() override
    {
        if (exists())
            m_widget->hide();
    }
    bool moveToBottom(const QRect& rect) override
    {
        if (!exists())
            return false;
        m_rect = rect;
        place(rect);
        m_widget->lower();
        show();
        return true;
    }
    void setFont(const std::optional<QFont>& font) override
    {
        if (!exists())
            return;
        m_font = font;
        m_widget->setFont(font ? *font : QFont());
        m_widget->update();
    }
    std::optional<QFont> font() const override { return m_font; }
    void setFocus() override
    {
        if (exists())
            m_widget->setFocus(Qt::OtherFocusReason);
    }
    bool hasFocus() const override { return exists() && this->host()->focusedControl() == this; }
    bool redraw() override
    {
        if (!exists())
            return false;
        m_widget->repaint();
        return true;
    }

protected:
    Widget* w() const { return m_widget.data(); }
    void detach() override
    {
        delete m_widget.data();
        Base::detach();
    }
    // The key as the toolkit would have delivered it.
    void deliverToWidget(const RunMessage& message)
    {
        QKeyEvent event = keyEventOf(message);
        QCoreApplication::sendEvent(m_widget.data(), &event);
    }

private:
    void place(const QRect& rect)
    {
        const QWidget* parent = m_widget->parentWidget();
        const qreal ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
        m_widget->setGeometry(QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio,
                                     rect.height() / ratio).toAlignedRect());
    }

    QPointer<Widget> m_widget;
    QRect m_rect;
    std::optional<QFont> m_font;
};

class QtButton final : public QtControl<ButtonControl, QPushButton>
{
public:
    QtButton(QtControlHost& host, QPushButton* button, int id, const QRect& rect, bool rightToLeft)
        : QtControl(host, button, rect, ControlKind::Button, id, rightToLeft)
    {
        button->setAutoDefault(false);
        button->setDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [this] { click(); });
    }

    QString text() const override { return exists() ? w()->text() : QString(); }
    void setText(const QString& text) override
    {
        if (exists())
            w()->setText(text);
    }
    void setPushed(bool pushed) override
    {
        if (exists())
            w()->setDown(pushed);
    }
    bool isPushed() const override { return exists() && w()->isDown(); }

protected:
    void defaultKey(const RunMessage& message) override
    {
        // Tab stays with the button: only dialog navigation moves the focus.
        if (!isTab(message))
            deliverToWidget(message);
    }
};

class QtEdit final : public QtControl<EditControl, QWidget>
{
public:
    QtEdit(QtControlHost& host, QWidget* widget, int id, const QRect& rect, bool multiline, bool rightToLeft)
        : QtControl(host, widget, rect, id, multiline, rightToLeft)
    {
        if (QLineEdit* line = lineEdit())
            QObject::connect(line, &QLineEdit::textChanged, line, [this] { changed(); });
        else if (QPlainTextEdit* plain = plainEdit())
            QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [this] { changed(); });
    }

    QString text() const override
    {
        if (const QLineEdit* line = lineEdit())
            return line->text();
        if (const QPlainTextEdit* plain = plainEdit())
            return plain->toPlainText();
        return QString();
    }
    void setText(const QString& text) override
    {
        if (QLineEdit* line = lineEdit())
            line->setText(text);
        else if (QPlainTextEdit* plain = plainEdit())
            plain->setPlainText(text);
    }
    void setMaxLength(int characters) override
    {
        m_maxLength = std::max(0, characters);
        if (QLineEdit* line = lineEdit())
            line->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
    }
    int maxLength() const override { return m_maxLength; }
    void selection(int& start, int& end) const override
    {
        start = end = 0;
        if (const QLineEdit* line = lineEdit()) {
            if (line->hasSelectedText()) {
                start = line->selectionStart();
                end = start + int(line->selectedText().size());
            } else {
                start = end = line->cursorPosition();
            }
        } else if (const QPlainTextEdit* plain = plainEdit()) {
            const QTextCursor cursor = plain->textCursor();
            start = cursor.selectionStart();
            end = cursor.selectionEnd();
        }
    }
    void setSelection(int start, int end) override
    {
        const int length = int(text().size());
        start = std::clamp(start, 0, length);
        end = end < 0 ? length : std::clamp(end, 0, length);
        if (QLineEdit* line = lineEdit()) {
            line->setSelection(std::min(start, end), std::abs(end - start));
            if (start == end)
                line->setCursorPosition(start);
        } else if (QPlainTextEdit* plain = plainEdit()) {
            QTextCursor cursor = plain->textCursor();
            cursor.setPosition(std::min(start, end));
            cursor.setPosition(std::max(start, end), QTextCursor::KeepAnchor);
            plain->setTextCursor(cursor);
        }
    }

protected:
    void defaultKey(const RunMessage& message) override
    {
        // A box of one line keeps Tab (no focus move); one of several lines types it.
        if (isTab(message) && !isMultiline())
            return;
        const QString before = text();
        int start = 0;
        int end = 0;
        selection(start, end);
        deliverToWidget(message);
        if (!exists() || textOfMessage(message).isEmpty() || text() == before)
            return;
        if (m_maxLength > 0 && isMultiline() && text().size() > m_maxLength) {
            // The toolkit's box of several lines has no limit of its own.
            setText(before);
            setSelection(start, end);
            if (host() != nullptr)
                host()->beep();
            return;
        }
        typed(before, start, end);
    }

private:
    QLineEdit* lineEdit() const { return qobject_cast<QLineEdit*>(w()); }
    QPlainTextEdit* plainEdit() const { return qobject_cast<QPlainTextEdit*>(w()); }

    int m_maxLength = 0;
};

} // namespace

QtControlHost::QtControlHost(QWidget* window) : ControlHost(window) {}

QtControlHost::~QtControlHost()
{
    detachAll();
}

std::unique_ptr<ButtonControl> QtControlHost::createButton(int id, const QString& caption, const QRect& rect,
                                                           bool rightToLeft)
{
    if (window() == nullptr)
        return nullptr;
    auto* widget = new QPushButton(caption, window());
    auto button = std::make_unique<QtButton>(*this, widget, id, rect, rightToLeft);
    add(*button);
    controlShown(*button);
    return button;
}

std::unique_ptr<EditControl> QtControlHost::createEdit(int id, const QRect& rect, bool multiline, bool rightToLeft)
{
    if (window() == nullptr)
        return nullptr;
    QWidget* widget = nullptr;
    if (multiline) {
        auto* plain = new QPlainTextEdit(window());
        plain->setTabChangesFocus(false);
        widget = plain;
    } else {
        widget = new QLineEdit(window());
    }
    auto edit = std::make_unique<QtEdit>(*this, widget, id, rect, multiline, rightToLeft);
    add(*edit);
    controlShown(*edit);
    return edit;
}

void QtControlHost::focusWindow()
{
    if (window() != nullptr)
        window()->setFocus(Qt::OtherFocusReason);
}

void QtControlHost::beep()
{
    QApplication::beep();
}

Control* QtControlHost::controlOf(const QWidget* widget) const
{
    for (; widget != nullptr && widget != window(); widget = widget->parentWidget()) {
        for (Control* control : controls()) {
            const auto* owner = dynamic_cast<const QtWidgetControl*>(control);
            if (owner != nullptr && owner->widget() == widget)
                return control;
        }
    }
    return nullptr;
}

bool QtControlHost::holdsKeys() const
{
    if (window() == nullptr)
        return false;
    const QWidget* focus = window()->focusWidget();
    if (controlOf(focus) != nullptr)
        return true;
    return (focus == nullptr || focus == window()) && (dialogMode() || !controls().isEmpty());
}

Control* QtControlHost::focusedControl() const
{
    return window() != nullptr ? controlOf(window()->focusWidget()) : nullptr;
}

} // namespace arvella::platform
