#include "platform/controls/QtControls.h"

#include "platform/window/RunQueue.h"
#include "platform/window/WindowInputTranslator.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>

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
        if (!m_rect.isNull())
            place(m_rect);
        m_widget->update();
    }
    std::optional<QFont> font() const override { return m_font; }
    void setFocus() override
    {
        if (exists())
            m_widget->setFocus(Qt::OtherFocusReason);
    }
    bool hasFocus() const override { return exists() && this->host()->focusedControl() == this; }
    void setEnabled(bool enabled) override
    {
        if (!exists())
            return;
        const bool focused = hasFocus();
        m_widget->setEnabled(enabled);
        if (!enabled && focused)
            this->host()->focusWindow();
    }
    bool isEnabled() const override { return exists() && m_widget->isEnabled(); }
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
        qreal height = rect.height() / ratio;
        // A drop-down's rectangle holds its open list too: closed, the box keeps the height its
        // font gives it.
        if (const auto* box = qobject_cast<const QComboBox*>(m_widget.data()))
            height = std::min<qreal>(height, box->sizeHint().height());
        m_widget->setGeometry(QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, height).toAlignedRect());
    }

    QPointer<Widget> m_widget;
    QRect m_rect;
    std::optional<QFont> m_font;
};

// What push buttons and option buttons share: the caption and the pushed look.
template <typename Base, typename Widget> class QtButtonBase : public QtControl<Base, Widget>
{
public:
    using QtControl<Base, Widget>::QtControl;

    QString text() const override { return this->exists() ? this->w()->text() : QString(); }
    void setText(const QString& text) override
    {
        if (this->exists())
            this->w()->setText(text);
    }
    void setPushed(bool pushed) override
    {
        if (this->exists())
            this->w()->setDown(pushed);
    }
    bool isPushed() const override { return this->exists() && this->w()->isDown(); }
};

class QtButton final : public QtButtonBase<ButtonControl, QPushButton>
{
public:
    QtButton(QtControlHost& host, QPushButton* button, int id, const QRect& rect, bool rightToLeft)
        : QtButtonBase(host, button, rect, ControlKind::Button, id, rightToLeft)
    {
        button->setAutoDefault(false);
        button->setDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [this] { click(); });
    }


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
        if (QLineEdit* line = lineEdit()) {
            // The limit is the typing's: the program's text is kept whole (the toolkit would cut
            // it), and the box takes no typing while it is longer.
            const bool fits = m_maxLength == 0 || text.size() <= m_maxLength;
            line->setMaxLength(fits && m_maxLength > 0 ? m_maxLength : NoLimit);
            line->setText(text);
        } else if (QPlainTextEdit* plain = plainEdit()) {
            plain->setPlainText(text);
        }
    }
    void setMaxLength(int characters) override
    {
        m_maxLength = std::max(0, characters);
        QLineEdit* line = lineEdit();
        if (line != nullptr && (m_maxLength == 0 || line->text().size() <= m_maxLength))
            line->setMaxLength(m_maxLength > 0 ? m_maxLength : NoLimit);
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
        if (!exists())
            return;
        // The toolkit's own limit of a box of one line refuses a character without a sound: it
        // beeps as every other refusal does.
        const QString typedText = textOfMessage(message);
        if (text() == before && m_maxLength > 0 && !typedText.isEmpty() && typedText.front().isPrint() &&
            before.size() - std::abs(end - start) >= m_maxLength) {
            if (host() != nullptr)
                host()->beep();
            return;
        }
        if ((typedText.isEmpty() && !isPasteKey(message)) || text() == before)
            return;
        // The toolkit's box of several lines has no limit of its own (nor one of one line holding
        // a longer text from the program); one of one line would scroll.
        if ((m_maxLength > 0 && text().size() > m_maxLength) || !fitsWidth(text())) {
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

    // The toolkit's own limit of a box of one line.
    static constexpr int NoLimit = 32767;
    int m_maxLength = 0;
};

// The width a check box's or radio button's glyph takes beside its caption.
constexpr int OptionGlyphWidth = 25;

// caption broken into lines at its spaces so that each line fits width (a word wider than width
// has a line of its own), as a multi-line button wraps its caption.
QString wrappedCaption(const QString& caption, const QFontMetrics& metrics, int width)
{
    if (width <= 0)
        return caption;
    QStringList lines;
    QString line;
    for (const QString& word : caption.split(u' ')) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    return lines.join(u'\n');
}

// A check box or radio button. The toolkit checks the button on a click from the mouse or Space;
// click() from the program checks it the same way. The caption wraps to the width beside the
// glyph in the button's font; text() is the caption as given.
class QtOptionButton final : public QtButtonBase<OptionButtonControl, QAbstractButton>
{
public:
    QtOptionButton(QtControlHost& host, QAbstractButton* button, ControlKind kind, int id, const QRect& rect,
                   int group, bool rightToLeft)
        : QtButtonBase(host, button, rect, kind, id, group, rightToLeft), m_caption(button->text())
    {
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { clicked(); });
        showCaption();
    }

    QString text() const override { return exists() ? m_caption : QString(); }
    void setText(const QString& text) override
    {
        m_caption = text;
        showCaption();
    }
    void setFont(const std::optional<QFont>& font) override
    {
        QtButtonBase::setFont(font);
        showCaption();
    }
    bool moveToBottom(const QRect& rect) override
    {
        if (!QtButtonBase::moveToBottom(rect))
            return false;
        showCaption();
        return true;
    }

    bool isChecked() const override { return exists() && w()->isChecked(); }
    void setChecked(bool checked) override
    {
        if (!exists())
            return;
        // An exclusive group never lets its checked button go by itself.
        QButtonGroup* exclusive = w()->group();
        if (!checked && exclusive != nullptr && exclusive->exclusive()) {
            exclusive->setExclusive(false);
            w()->setChecked(false);
            exclusive->setExclusive(true);
            return;
        }
        w()->setChecked(checked);
    }

protected:
    void clickState() override
    {
        if (exists())
            setChecked(kind() == ControlKind::RadioButton || !w()->isChecked());
    }
    void defaultKey(const RunMessage& message) override
    {
        // Only Space: the arrow keys of the toolkit's radio buttons would move the focus.
        if (keyOfMessage(message).key() == Qt::Key_Space)
            deliverToWidget(message);
    }

private:
    void showCaption()
    {
        if (exists())
            w()->setText(wrappedCaption(m_caption, w()->fontMetrics(), rect().width() - OptionGlyphWidth));
    }

    QString m_caption;
};

// Watches a drop-down's popup, a window of its own: the keys it receives become the run window's
// input (posted to the run queue and held back from the popup, which has them only when the run
// hands them on), as the run window's own keys do; its hiding is the close-up. The toolkit's popup
// would also take Enter (and F4) from the shortcut check that comes before each key press: that
// check is answered here, so the press itself comes and waits for the run.
class PopupWatch final : public QObject
{
public:
    PopupWatch(QWidget* popup, QWidget* view, std::function<void()> closed)
        : m_popup(popup), m_view(view), m_closed(std::move(closed))
    {
        popup->installEventFilter(this);
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_view.data()) {
            if (type != QEvent::ShortcutOverride)
                return false;
            event->accept();
            return true;
        }
        if (watched == m_popup.data()) {
            if (type == QEvent::Show)
                watchWindow(m_popup->windowHandle());
            else if (type == QEvent::Hide && m_closed)
                m_closed();
            return false;
        }
        if (watched == m_window.data() && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
            if (std::optional<RunMessage> message = WindowInputTranslator::translate(*event)) {
                runQueue().post(std::move(*message));
                return true;
            }
        }
        return false;
    }

private:
    void watchWindow(QWindow* window)
    {
        if (window == nullptr || window == m_window.data())
            return;
        if (!m_window.isNull())
            m_window->removeEventFilter(this);
        m_window = window;
        window->installEventFilter(this);
    }

    QPointer<QWidget> m_popup;
    QPointer<QWidget> m_view;
    QPointer<QWindow> m_window;
    std::function<void()> m_closed;
};

// A non-editable QComboBox or a QListWidget of single selection. The participant's selections
// reach the handler through the toolkit's user signals (activated, the list's selection change
// outside the program's own select).
class QtList final : public QtControl<ListControl, QWidget>
{
public:
    QtList(QtControlHost& host, QWidget* widget, ControlKind kind, int id, const QRect& rect, bool rightToLeft)
        : QtControl(host, widget, rect, kind, id, rightToLeft)
    {
        if (QComboBox* box = combo()) {
            QObject::connect(box, &QComboBox::activated, box, [this] { userSelected(); });
            m_popupWatch = std::make_unique<PopupWatch>(popup(), box->view(), [this] { closedUp(); });
        } else if (QListWidget* list = listWidget()) {
            QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
                if (!m_programSelects)
                    userSelected();
            });
        }
    }
    ~QtList() override { m_popupWatch.reset(); }

    QString text() const override
    {
        const int index = selectedIndex();
        return index >= 0 ? m_items.value(index) : QString();
    }
    // The items are the text.
    void setText(const QString& text) override { Q_UNUSED(text) }
    void setItems(const QStringList& items) override
    {
        if (!exists())
            return;
        m_items = items;
        const bool programSelects = std::exchange(m_programSelects, true);
        if (QComboBox* box = combo()) {
            box->clear();
            box->addItems(items);
            // The toolkit selects the first item of a filled box by itself.
            box->setCurrentIndex(-1);
        } else if (QListWidget* list = listWidget()) {
            list->clear();
            list->addItems(items);
            list->clearSelection();
        }
        m_programSelects = programSelects;
    }
    QStringList items() const override { return m_items; }
    int selectedIndex() const override
    {
        if (!exists())
            return -1;
        if (const QComboBox* box = combo())
            return box->currentIndex();
        if (const QListWidget* list = listWidget()) {
            // The selection, never the current row: Tab into the list makes a row current
            // without selecting it.
            const QList<QListWidgetItem*> selected = list->selectedItems();
            return selected.isEmpty() ? -1 : list->row(selected.first());
        }
        return -1;
    }
    bool select(int index) override { return exists() && selectIndex(index); }
    bool isListShown() const override { return exists() && combo() != nullptr && popup()->isVisible(); }
    void hide() override
    {
        // A hidden box takes its list with it.
        closeList();
        QtControl::hide();
    }

protected:
    bool selectIndex(int index) override
    {
        if (index < -1 || index >= m_items.size())
            return false;
        const bool programSelects = std::exchange(m_programSelects, true);
        if (QComboBox* box = combo()) {
            box->setCurrentIndex(index);
        } else if (QListWidget* list = listWidget()) {
            if (index < 0)
                list->clearSelection();
            else
                list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
        m_programSelects = programSelects;
        return true;
    }
    void openList() override
    {
        if (QComboBox* box = combo())
            box->showPopup();
    }
    void shutList() override
    {
        if (QComboBox* box = combo())
            box->hidePopup();
    }
    void defaultKey(const RunMessage& message) override
    {
        const QKeyCombination key = keyOfMessage(message);
        if (isDropDown() && isListToggleKey(key)) {
            if (!isKeyDown(message))
                return;
            if (isListShown())
                closeList();
            else
                showList();
            return;
        }
        if (isListShown()) {
            switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The toolkit's popup takes Enter only from the shortcut check, which the run's
                // keys never pass: the highlighted item is taken here.
                if (isKeyDown(message))
                    takeHighlighted();
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Escape: {
                // The open list's own keys, to its view (Esc closes the popup there).
                QKeyEvent event = keyEventOf(message);
                QCoreApplication::sendEvent(combo()->view(), &event);
                break;
            }
            default:
                break;
            }
            return;
        }
        // The list moves with the arrow keys, Home and End; other keys (Space opens the toolkit's
        // drop-down) stay out.
        if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down || key.key() == Qt::Key_Home ||
            key.key() == Qt::Key_End)
            deliverToWidget(message);
    }

private:
    QComboBox* combo() const { return qobject_cast<QComboBox*>(w()); }
    QListWidget* listWidget() const { return qobject_cast<QListWidget*>(w()); }
    // Enter in the open list: the highlighted item becomes the participant's selection and the
    // list closes.
    void takeHighlighted()
    {
        const int row = combo()->view()->currentIndex().row();
        if (row >= 0)
            selectIndex(row);
        closeList();
        if (row >= 0 && exists())
            userSelected();
    }
    // The drop-down's popup window (made on first asking).
    QWidget* popup() const { return combo()->view()->window(); }

    QStringList m_items;
    bool m_programSelects = false;
    std::unique_ptr<PopupWatch> m_popupWatch;
};

// A QSlider. Its keys are the track bar's (the toolkit's Up and Page Up go the other way), and the
// participant moved it only when the toolkit says a user action did (actionTriggered, sliderMoved),
// never on setValue.
class QtSlider final : public QtControl<SliderControl, QSlider>
{
public:
    QtSlider(QtControlHost& host, QSlider* slider, int id, const QRect& rect, bool vertical, bool ticks,
             bool rightToLeft)
        : QtControl(host, slider, rect, id, vertical, ticks, rightToLeft)
    {
        slider->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        // The minimum on top, as the labels are.
        slider->setInvertedAppearance(vertical);
        slider->setTickPosition(!ticks ? QSlider::NoTicks : vertical ? QSlider::TicksRight : QSlider::TicksAbove);
        slider->setRange(0, 100);
        slider->setSingleStep(1);
        slider->setValue(0);
        QObject::connect(slider, &QSlider::actionTriggered, slider, [this] {
            // The slider position holds the action's result, not yet the value.
            if (w()->sliderPosition() != w()->value())
                setUserChanged(true);
        });
        QObject::connect(slider, &QSlider::sliderMoved, slider, [this] { setUserChanged(true); });
    }

    QString text() const override { return exists() ? QString::number(w()->value()) : QString(); }
    void setText(const QString& text) override { Q_UNUSED(text) }
    void setRange(int minimum, int maximum, int increment) override
    {
        if (!exists())
            return;
        w()->setRange(minimum, std::max(minimum, maximum));
        w()->setPageStep(std::max(1, increment));
        w()->setTickInterval(std::max(1, increment));
    }
    int minimum() const override { return exists() ? w()->minimum() : 0; }
    int maximum() const override { return exists() ? w()->maximum() : 0; }
    int increment() const override { return exists() ? w()->pageStep() : 1; }
    int position() const override { return exists() ? w()->value() : 0; }
    void setPosition(int position) override
    {
        if (!exists())
            return;
        w()->setValue(position);
        setUserChanged(false);
    }

protected:
    void movePosition(int position) override
    {
        if (exists())
            w()->setValue(position);
    }
    void defaultKey(const RunMessage& message) override
    {
        if (!isKeyDown(message) || !exists())
            return;
        const int target = keyTarget(keyOfMessage(message).key(), position(), minimum(), maximum(), increment());
        if (target != position())
            drag(target);
    }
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
        // Wrapped at the box's width, without scroll bars.
        auto* plain = new QPlainTextEdit(window());
        plain->setTabChangesFocus(false);
        plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget = plain;
    } else {
        widget = new QLineEdit(window());
    }
    // Text comes in by the keys alone (typing and pasting pass the box's filter): no menu to
    // paste from, nothing dropped in.
    widget->setContextMenuPolicy(Qt::NoContextMenu);
    widget->setAcceptDrops(false);
    auto edit = std::make_unique<QtEdit>(*this, widget, id, rect, multiline, rightToLeft);
    add(*edit);
    controlShown(*edit);
    return edit;
}

std::unique_ptr<OptionButtonControl> QtControlHost::createOptionButton(ControlKind kind, int id,
                                                                      const QString& caption, const QRect& rect,
                                                                      int group, bool rightToLeft)
{
    if (window() == nullptr || (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton))
        return nullptr;
    QAbstractButton* widget = nullptr;
    if (kind == ControlKind::CheckBox) {
        widget = new QCheckBox(caption, window());
    } else {
        widget = new QRadioButton(caption, window());
        // One exclusive group per item: radio buttons of one parent are otherwise exclusive all
        // together, across items.
        QPointer<QButtonGroup>& buttons = m_radioGroups[group];
        if (buttons.isNull() || buttons->buttons().isEmpty()) {
            delete buttons.data();
            buttons = new QButtonGroup(window());
            buttons->setExclusive(true);
        }
        buttons->addButton(widget);
    }
    auto button = std::make_unique<QtOptionButton>(*this, widget, kind, id, rect, group, rightToLeft);
    add(*button);
    controlShown(*button);
    return button;
}

std::unique_ptr<ListControl> QtControlHost::createList(ControlKind kind, int id, const QRect& rect, bool rightToLeft)
{
    if (window() == nullptr || (kind != ControlKind::DropDown && kind != ControlKind::ListBox))
        return nullptr;
    QWidget* widget = nullptr;
    if (kind == ControlKind::DropDown) {
        auto* box = new QComboBox(window());
        box->setEditable(false);
        widget = box;
    } else {
        auto* list = new QListWidget(window());
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget = list;
    }
    auto control = std::make_unique<QtList>(*this, widget, kind, id, rect, rightToLeft);
    add(*control);
    controlShown(*control);
    return control;
}

std::unique_ptr<SliderControl> QtControlHost::createSlider(int id, const QRect& rect, bool vertical, bool ticks,
                                                           bool rightToLeft)
{
    if (window() == nullptr)
        return nullptr;
    auto slider = std::make_unique<QtSlider>(*this, new QSlider(window()), id, rect, vertical, ticks, rightToLeft);
    add(*slider);
    controlShown(*slider);
    return slider;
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
