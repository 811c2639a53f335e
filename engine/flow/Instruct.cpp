/*
 * Shows a list of instruction pages one at a time and moves between them on key presses, port
 * input, on-screen button clicks or a time-out. Attributes, properties and script defaults first
 * fill in the labels, keys, colours, sizes and input device. showPages() then lays out the window
 * and buttons, makes sure both key lists exist, and loops: it draws the current page and blocks in
 * waitForPageInput(), which changes m_pageIndex itself. That index is the shared state that links
 * the loop, the button captions and navigate(); the loop ends when it reaches the page count or
 * when the run is stopping.
 */
#include "engine/flow/Instruct.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/PortSetting.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/SimulatedResponder.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/OpenEndedWait.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/survey/InstructButton.h"
#include "engine/survey/InstructWnd.h"
#include "engine/survey/Page.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <algorithm>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String ObsoleteMouse{"The 'mouse' attribute is obsolete. Use 'inputdevice' instead."};
// In this label and the two after it, layout() puts a key name in place of %1, so a next key named
// space gives "Press [space] for next page". The text for the last page is filled with the next
// key's name too, since that key also leaves the last page.
const QLatin1String NextLabelFormat{"Press [%1] for next page"};
const QLatin1String PreviousLabelFormat{"Press [%1] for previous page"};
const QLatin1String LastLabelFormat{"Press [%1] to continue"};

// The time the last page's screen stays up after the sequence, before it is cleared.
constexpr qint64 AfterPagesMs = 200;
// The time the screen shows its colour before the first page.
constexpr qint64 BeforePagesMs = 300;

// Register codes of the parallel port polls.
constexpr qint32 ParallelData = 1;
constexpr qint32 ParallelStatus = 2;

// Counter readings: now, and ms after start.
qint64 countsAfterMs(qint64 start, qint64 ms)
{
    // Multiplying before dividing keeps the fraction of a count per millisecond: at 32768 counts a
    // second, 300 ms is 9830 counts, while dividing first would give 32 * 300 = 9600.
    return start + ms * platform::clock().frequency() / 1000;
}

// Handles run-window messages for ms milliseconds (one step at least), idling while none comes.
void waitMsPumping(RunContext* context, qint64 ms)
{
    platform::IClock& clock = platform::clock();
    // The deadline is fixed once, so time spent handling messages counts towards the wait instead
    // of lengthening it.
    const qint64 deadline = countsAfterMs(clock.counts(), ms);
    do {
        // After a handled message the loop goes straight to its deadline test, so a steady stream
        // of messages cannot hold it past the deadline by more than one message. With no context
        // it only idles.
        if (context != nullptr && context->pumpMessage())
            continue;
        // Each idle lasts about a millisecond at most, so new messages are noticed soon. The
        // minimum of one count keeps the target ahead of the present when the clock runs below
        // 1000 counts a second, and the deadline caps the last idle.
        clock.idleUntil(std::min(deadline, clock.counts() + std::max<qint64>(1, clock.frequency() / 1000)), nullptr);
    } while (clock.counts() < deadline);
}

// Whether the device is one whose input can turn pages.
bool navigatesPages(qint32 kind)
{
    // Mouse and touch screen are not listed: applyDefaults() and setAttribute() turn them into
    // InputDeviceInstruct before the kind is stored. validate() relies on this list to reject what
    // is left.
    switch (kind) {
    case InputDeviceCom:
    case InputDeviceInstruct:
    case InputDeviceKeyboard:
    case InputDeviceLpt:
    case InputDeviceLptData:
    case InputDeviceXid:
        return true;
    default:
        return false;
    }
}

// The first double-quoted text after the "(" of a key list; a single blank is named "space".
QString keyName(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    // Each search starts only if the one before it succeeded, so a missing parenthesis, opening
    // quote or closing quote ends in an empty name. For ("a", "b") the result is a; later keys in
    // the list are ignored.
    const qsizetype first = open < 0 ? -1 : text.indexOf(u'"', open + 1);
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'"', first + 1);
    if (second < 0)
        return QString();
    const QString name = text.mid(first + 1, second - first - 1);
    return name == QLatin1String(" ") ? QStringLiteral("space") : name;
}

PixelRect toPixelRect(const QRect& rect)
{
    return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// Picks the script's current screen colour first and falls back to that of its defaults. The
// pointer stays owned by the script, and it is null without a script or defaults; callers then
// leave the screen uncleared.
ColorSetting* scriptScreenColor()
{
    Script* script = Script::current();
    if (script == nullptr)
        return nullptr;
    if (ColorSetting* color = script->currentScreenColor())
        return color;
    return script->defaults() != nullptr ? &script->defaults()->screenColor() : nullptr;
}

} // namespace

// Starts from the default window size in pixels and from the script's default colours, so the
// element has usable values before any attribute is read. The colours are held as this element's
// own settings, and applyDefaults() refreshes them unless they were given here.
Instruct::Instruct()
    : Element(QString(), QString(), element::instruct),
      m_width(std::make_unique<ExpressionSetting>(this, double(DefaultWidth), ExpressionSetting::Horizontal,
                                                  ARExtent::Px)),
      m_height(std::make_unique<ExpressionSetting>(this, double(DefaultHeight), ExpressionSetting::Vertical,
                                                   ARExtent::Px)),
      m_screenColor(this), m_textColor(this)
{
    const Script* script = Script::current();
    if (Defaults* defaults = script != nullptr ? script->defaults() : nullptr) {
        copyColorSetting(m_screenColor, defaults->screenColor());
        copyColorSetting(m_textColor, defaults->textColor());
    }
}

// Defined here, where the headers of the button, window, font and key list types are included,
// because a unique_ptr needs the complete type to delete what it holds.
Instruct::~Instruct() = default;

// The element's own font wins over the one from the script's defaults. The result may be null and
// is not owned by the caller; layout() passes it on to the text measurement as it is.
ARFont* Instruct::pageFont() const
{
    if (m_font)
        return m_font.get();
    const Script* script = Script::current();
    return script != nullptr && script->defaults() != nullptr ? script->defaults()->font() : nullptr;
}

RunContext* Instruct::runContext() const
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

// Having no current run context counts as not stopping, so the page loop can also work without
// one.
bool Instruct::isRunStopping()
{
    const RunContext* context = RunContext::current();
    return context != nullptr && context->stopFlags().anyRequested();
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Instruct::registerProperties()
{
    Element::registerProperties();
    // Each code listed here has a case in both getProperty() and setProperty(); a new property
    // needs all three places.
    static constexpr PropertyCode Codes[] = {
        prop::backlabel,        prop::finishlabel,    prop::fontheight,      prop::height,
        prop::nextlabel,        prop::screencolor,    prop::screencolorblue, prop::screencolorgreen,
        prop::screencolorred,   prop::textcolor,      prop::textcolorblue,   prop::textcolorgreen,
        prop::textcolorred,     prop::timeout,        prop::wait,            prop::width,
    };
    for (const PropertyCode code : Codes)
        addProperty(code, false, -1, -1);
}

bool Instruct::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::backlabel:
        value.setQuotedString(m_previousLabel);
        return true;
    case prop::finishlabel:
        value.setQuotedString(m_lastLabel);
        return true;
    case prop::nextlabel:
        value.setQuotedString(m_nextLabel);
        return true;
    case prop::fontheight: {
        // The height reported is that of the font in effect, which may be the script's default
        // one; with no font at all it is 0.
        ARFont* font = pageFont();
        if (font == nullptr) {
            value.setInt(0);
            return true;
        }
        value.setExtent(font->height());
        return true;
    }
    case prop::height:
        return m_height->evaluate(value);
    case prop::width:
        return m_width->evaluate(value);
    case prop::screencolor:
        value.setInt64(m_screenColor.toWindowsColor());
        return true;
    case prop::textcolor:
        value.setInt64(m_textColor.toWindowsColor());
        return true;
    case prop::screencolorred:
        return m_screenColor.red(value);
    case prop::screencolorgreen:
        return m_screenColor.green(value);
    case prop::screencolorblue:
        return m_screenColor.blue(value);
    case prop::textcolorred:
        return m_textColor.red(value);
    case prop::textcolorgreen:
        return m_textColor.green(value);
    case prop::textcolorblue:
        return m_textColor.blue(value);
    case prop::timeout:
        // Without a time-out setting the value is 0, which is also what showPages() uses to mean
        // that a page has no time limit.
        if (m_timeout)
            return m_timeout->evaluate(value);
        value.setInt(0);
        return true;
    case prop::wait:
        value.setInt(m_wait);
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool Instruct::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::backlabel:
        m_previousLabel = valueToString(value);
        return true;
    case prop::finishlabel:
        m_lastLabel = valueToString(value);
        return true;
    case prop::nextlabel:
        m_nextLabel = valueToString(value);
        return true;
    case prop::fontheight:
        // The first change of height gives the element a font of its own, built from the default
        // font when there is one. Setting the height on the shared default directly would change
        // the text of other users of that font.
        if (!m_font) {
            const Script* script = Script::current();
            const ARFont* defaultFont = script != nullptr && script->defaults() != nullptr ? script->defaults()->font()
                                                                                           : nullptr;
            m_font = defaultFont != nullptr ? std::make_unique<ARFont>(this, *defaultFont)
                                            : std::make_unique<ARFont>(this);
        }
        return m_font->setHeight(value);
    case prop::height:
        return m_height->setValue(value);
    case prop::width:
        return m_width->setValue(value);
    case prop::screencolor:
        // The given flag goes with the colour: without it the next applyDefaults() would overwrite
        // the value with the script's default.
        setOpaqueWindowsColor(m_screenColor, value.resolved().toInteger());
        m_screenColorGiven = true;
        return true;
    case prop::textcolor:
        setOpaqueWindowsColor(m_textColor, value.resolved().toInteger());
        m_textColorGiven = true;
        return true;
    case prop::screencolorred:
        return m_screenColor.setRed(value);
    case prop::screencolorgreen:
        return m_screenColor.setGreen(value);
    case prop::screencolorblue:
        return m_screenColor.setBlue(value);
    case prop::textcolorred:
        return m_textColor.setRed(value);
    case prop::textcolorgreen:
        return m_textColor.setGreen(value);
    case prop::textcolorblue:
        return m_textColor.setBlue(value);
    case prop::timeout:
        if (!m_timeout)
            m_timeout = std::make_unique<ExpressionSetting>(this, 0.0);
        return m_timeout->setValue(value);
    case prop::wait:
        // Out-of-range values are pulled to the nearest limit instead of being refused, so -5 is
        // stored as 0. The wait is read anew for each page, so a change takes effect from the next
        // page shown.
        m_wait = qint32(std::clamp<qint64>(value.resolved().toInteger(), 0, NoUpperLimit));
        return true;
    default:
        return Element::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

void Instruct::applyDefaults()
{
    Element::applyDefaults();
    const Script* script = Script::current();
    Defaults* defaults = script != nullptr ? script->defaults() : nullptr;
    if (defaults == nullptr)
        return;
    const InputDeviceSetting& device = defaults->inputDevice();
    // A device that can turn pages is taken over whole, with its port details. Mouse and touch
    // screen become on-screen buttons, with the cursor hidden for touch; other kinds leave the
    // device as it was.
    if (navigatesPages(device.kind)) {
        m_inputDevice = device;
        m_cursorHidden = false;
    } else if (device.kind == InputDeviceMouse || device.kind == InputDeviceTouchScreen) {
        m_inputDevice = InputDeviceSetting();
        m_inputDevice.kind = InputDeviceInstruct;
        m_cursorHidden = device.kind == InputDeviceTouchScreen;
    }
    // The colours of the script's defaults, as its <defaults> set them, unless this element's own
    // attributes or properties gave others.
    if (!m_screenColorGiven)
        copyColorSetting(m_screenColor, defaults->screenColor());
    if (!m_textColorGiven)
        copyColorSetting(m_textColor, defaults->textColor());
}

int Instruct::parseKeys(const QString& text, std::unique_ptr<ValidResponseValues>& keys, QString& name)
{
    // The old list and name are replaced before the text is parsed, so a failed parse does not
    // bring them back. The codes are read for the input device set at this moment; changing the
    // device later does not read the list again.
    keys = std::make_unique<ValidResponseValues>(this);
    name = keyName(text);
    return parseResponseValues(text, *keys, m_inputDevice.kind);
}

bool Instruct::setAttribute(AttributeCommand& command)
{
    // A code of -1 stands for an attribute with no keyword, so the name as written is used for
    // messages.
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    const QString& text = command.value;
    // Exceptions from parsing or from building a setting end here as a reported error and a false
    // result, so they do not leave the method.
    try {
        switch (command.code) {
        case attr::finish:
        case attr::finishlabel:
        case attr::lastlabel:
            return parseCaption(text, m_lastLabel) >= 0;
        case attr::nextlabel:
            return parseCaption(text, m_nextLabel) >= 0;
        case attr::prevlabel:
            return parseCaption(text, m_previousLabel) >= 0;
        case attr::font:
            // A fresh font drops whatever an earlier /font or /fontstyle had set, so /fontstyle
            // has to follow /font to add to it.
            m_font = std::make_unique<ARFont>(this);
            return parseFont(text, m_font) >= 0;
        case attr::fontstyle:
            return parseFontStyle(text, m_font) >= 0;
        case attr::inputdevice: {
            const Script* script = Script::current();
            ParallelPort* port = script != nullptr && script->defaults() != nullptr ? script->defaults()->parallelPort()
                                                                                    : nullptr;
            // Parsing goes into a local setting, so text that cannot be parsed leaves the earlier
            // device and cursor state untouched.
            InputDeviceSetting device;
            const int end = parseInputDevice(text, device, port);
            if (end < 0)
                return false;
            m_inputDevice = device;
            m_cursorHidden = false;
            if (device.kind == InputDeviceMouse || device.kind == InputDeviceMouseKey
                || device.kind == InputDeviceTouchScreen) {
                // A plain mouse keeps the cursor visible, while mouse keys and touch screens hide
                // it. All three are then stored as InputDeviceInstruct, which waits for clicks on
                // the page buttons.
                m_cursorHidden = device.kind != InputDeviceMouse;
                m_inputDevice = InputDeviceSetting();
                m_inputDevice.kind = InputDeviceInstruct;
            }
            return true;
        }
        case attr::mouse: {
            reportWarning(ObsoleteMouse);
            bool mouse = false;
            const int end = parseBoolean(text, mouse);
            if (end >= 0 && mouse) {
                m_inputDevice = InputDeviceSetting();
                m_inputDevice.kind = InputDeviceInstruct;
            }
            return end >= 0;
        }
        case attr::nextkey:
            return parseKeys(text, m_nextKeys, m_nextKeyName) >= 0;
        case attr::prevkey:
            return parseKeys(text, m_previousKeys, m_previousKeyName) >= 0;
        case attr::screencolor:
            m_screenColorGiven = true;
            return parseColorInto(text, m_screenColor) >= 0;
        case attr::txcolor:
            m_textColorGiven = true;
            return parseColorInto(text, m_textColor) >= 0;
        case attr::timeout:
            // The text is kept as an expression and evaluated again before each page, so the limit
            // can differ from page to page.
            m_timeout = std::make_unique<ExpressionSetting>(this, text.trimmed());
            return true;
        case attr::wait: {
            const int end = parseIntegerInRange(text, 0, 0, NoUpperLimit, m_wait);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::windowsize:
            return parseSize(text, m_width, m_height, ARExtent::Px) >= 0;
        default:
            return Element::setAttribute(command);
        }
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void Instruct::validate()
{
    // InputDeviceNone is accepted as unset. The attribute name is set first so that the error
    // names /inputdevice, and it is cleared afterwards so that later messages do not carry it.
    if (m_inputDevice.kind != InputDeviceNone && !navigatesPages(m_inputDevice.kind)) {
        setCurrentAttribute(attributeKeyword(attr::inputdevice));
        formatSettingError(QString(parserMessage::InvalidSetting), inputDeviceKeyword(m_inputDevice.kind));
    }
    setCurrentAttribute(QString());
}

// ---- Layout ------------------------------------------------------------------------------------

bool Instruct::layout()
{
    // Set before any measuring, so a layout that fails is not retried by each call to
    // instructionWindow() or buttonAreaHeight(). showPages() calls this method directly and so
    // lays out again for each run of pages.
    m_laidOut = true;
    GraphicsBase* display = GraphicsBase::current();
    const qint32 width = qint32(m_width->evaluateInteger());
    const qint32 height = qint32(m_height->evaluateInteger());
    QRect window(0, 0, width, height);
    // Centres the window on the canvas: 1000 wide on a canvas of 1920 starts at x = 460. Without a
    // display it stays at the origin.
    if (display != nullptr)
        window.moveTo((display->canvasWidth() - width) / 2, (display->canvasHeight() - height) / 2);

    // Only empty labels are filled in, so captions from the script are kept. The generated text is
    // stored in the member and is what the label properties return from then on.
    if (m_nextLabel.isEmpty())
        m_nextLabel = QString(NextLabelFormat).arg(m_nextKeyName);
    if (m_previousLabel.isEmpty())
        m_previousLabel = QString(PreviousLabelFormat).arg(m_previousKeyName);
    if (m_lastLabel.isEmpty())
        m_lastLabel = QString(LastLabelFormat).arg(m_nextKeyName);

    ARFont* font = pageFont();
    qint32 widest = 0;
    qint32 tallest = 0;
    bool measured = display != nullptr;
    // All three captions are measured because the buttons share one size and the next button
    // changes its caption on the last page. One failed measurement drops the result as a whole,
    // and the button rectangles and label height keep their earlier values.
    for (const QString* label : {&m_nextLabel, &m_previousLabel, &m_lastLabel}) {
        qint32 labelWidth = 0;
        qint32 labelHeight = 0;
        if (!measured || !display->measureText(*label, font, 0, labelWidth, labelHeight)) {
            measured = false;
            break;
        }
        widest = std::max(widest, labelWidth);
        tallest = std::max(tallest, labelHeight);
    }
    if (measured) {
        m_labelHeight = tallest;
        // The buttons' top edge lies above the window's bottom by the same amount that
        // buttonAreaHeight() returns, so the two expressions must change together.
        const qint32 top = window.y() + window.height() - (tallest + ButtonStripMargin) / 2;
        const QSize size(widest + ButtonPadding, tallest + ButtonPadding);
        // With a window at x = 460, 1000 wide, and a widest caption of 200, the next button starts
        // at 460 + 1000 - 200 - 30 = 1230 and the back button at 480.
        m_nextRect = QRect(QPoint(window.x() + window.width() - widest - 30, top), size);
        m_backRect = QRect(QPoint(window.x() + 20, top), size);
    }
    if (display != nullptr) {
        // Converted last, because the centring and the button positions above are worked out in
        // canvas coordinates. The members hold window coordinates from here on.
        display->canvasToWindow(window);
        if (measured) {
            display->canvasToWindow(m_nextRect);
            display->canvasToWindow(m_backRect);
        }
    }
    m_windowRect = window;
    return measured;
}

QRect Instruct::instructionWindow()
{
    if (!m_laidOut)
        layout();
    return m_windowRect;
}

qint32 Instruct::buttonAreaHeight()
{
    if (!m_laidOut)
        layout();
    return (m_labelHeight + ButtonStripMargin) / 2;
}

// ---- Showing pages -----------------------------------------------------------------------------

void Instruct::ensureKeys()
{
    // Only a missing list is filled, so keys given by /nextkey or /prevkey stay as they are.
    // updateButtons(), navigate() and waitForPageInput() use both lists without a null check and
    // depend on this having run.
    if (!m_nextKeys) {
        m_nextKeys = std::make_unique<ValidResponseValues>(this);
        m_nextKeys->addScanCode(EnterKey);
    }
    if (!m_previousKeys) {
        m_previousKeys = std::make_unique<ValidResponseValues>(this);
        m_previousKeys->addScanCode(BackspaceKey);
    }
}

void Instruct::setUpMouseMode()
{
    RunContext* context = runContext();
    if (context == nullptr || !context->mouseModeHandler())
        return;
    // Mouse mode is also switched off explicitly for other devices, so a mode left on by something
    // shown earlier does not carry over.
    if (m_inputDevice.kind == InputDeviceInstruct)
        context->mouseModeHandler()(true, !m_cursorHidden, false);
    else
        context->mouseModeHandler()(false, false, false);
}

void Instruct::showPages(const QList<Element*>& pages, qint32 first)
{
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* background = scriptScreenColor();
    if (display != nullptr && background != nullptr && display->clearScreen(*background)) {
        if (!display->present(true, false))
            display->primaryRecreated();
    }
    // Reached even when there are no pages or the run is stopping: the screen is cleared and the
    // element counts as started before the early return.
    markStarted();
    if (pages.isEmpty() || isRunStopping())
        return;

    RunContext* context = runContext();
    // A negative start becomes page 0. A start at or past the page count skips the loop and goes
    // straight to the clean-up.
    m_pageIndex = std::max<qint32>(first, 0);
    m_pages = pages;
    layout();
    ensureKeys();
    waitMsPumping(context, BeforePagesMs);
    // Drops what arrived during the blank time before the first page, so an early key press does
    // not turn it.
    if (context != nullptr && context->deviceInput() != nullptr)
        context->deviceInput()->flush();
    setUpMouseMode();

    while (m_pageIndex < m_pages.size()) {
        m_currentTimeout = m_timeout ? m_timeout->evaluateInteger() : 0;
        // An entry that is not a Page gets no window of its own, but the buttons and the wait
        // still apply to it.
        auto* page = dynamic_cast<Page*>(m_pages.at(m_pageIndex));
        if (page != nullptr && !m_pageWindow)
            m_pageWindow = page->createWindow();
        updateButtons();
        if (page != nullptr && m_pageWindow)
            m_pageWindow->showPage(*page);
        // The index and type are noted before the wait because navigation changes m_pageIndex.
        // Comparing with them afterwards tells a time-out from a turned page and shows whether the
        // page type has changed.
        const qint32 shown = m_pageIndex;
        const ElementTypeCode shownType = m_pages.at(shown)->elementType();
        if (!waitForPageInput() && !isRunStopping() && m_pageIndex == shown) {
            // The page's time is up: it moves on as the next key does.
            ++m_pageIndex;
        }
        // A window is reused for following pages of the same type. When the type differs it is
        // dropped here, and the next pass has the new page create its own.
        if (m_pageIndex < m_pages.size() && m_pages.at(m_pageIndex)->elementType() != shownType)
            m_pageWindow.reset();
        if (isRunStopping())
            break;
    }

    waitMsPumping(context, AfterPagesMs);
    m_pageWindow.reset();
    eraseButtons();
    if (display != nullptr && background != nullptr && display->clearScreen(*background)) {
        if (!display->present(true, false))
            display->primaryRecreated();
    }
    // The list holds plain pointers to pages owned elsewhere, so none are kept once the run of
    // pages is over.
    m_pages.clear();
}

void Instruct::showTextPage(const QString& text)
{
    // One page object is kept and given new text on later calls. The list passed on below only
    // borrows it; m_textPage remains the owner.
    if (!m_textPage)
        m_textPage = makeElement<Page>(this, QString(), text);
    else
        m_textPage->setPageText(text);
    showPages({m_textPage.get()}, 0);
}

void Instruct::updateButtons()
{
    RunContext* context = runContext();
    GraphicsBase* display = GraphicsBase::current();
    if (context == nullptr)
        return;
    if (!m_nextButton)
        m_nextButton = std::make_unique<InstructButton>(*context);
    if (!m_nextButton->exists()) {
        m_nextButton->create(QString(), toPixelRect(m_nextRect), InstructButton::NextId);
        if (display != nullptr)
            display->eraseRect(m_nextRect);
    }
    // The caption is set for each page: with three pages, indexes 0 and 1 show the next label and
    // index 2 the last label. Going back from the last page restores the next label.
    m_nextButton->setCaption(m_pageIndex + 1 < m_pages.size() ? m_nextLabel : m_lastLabel);

    // The back button appears from the second page on, unless the previous-key list accepts no
    // response. Once created it is hidden and shown again, not rebuilt.
    if (m_pageIndex > 0 && !m_previousKeys->acceptsNoResponse()) {
        if (!m_backButton)
            m_backButton = std::make_unique<InstructButton>(*context);
        if (!m_backButton->exists())
            m_backButton->create(m_previousLabel, toPixelRect(m_backRect), InstructButton::PreviousId);
        m_backButton->show();
        m_backButton->redraw();
        if (display != nullptr)
            display->eraseRect(m_backRect);
    } else if (m_backButton && m_backButton->exists()) {
        m_backButton->hide();
        if (display != nullptr)
            display->fillScreenRect(m_backRect, m_screenColor);
    }
}

void Instruct::eraseButtons()
{
    GraphicsBase* display = GraphicsBase::current();
    ColorSetting* background = scriptScreenColor();
    // The buttons are destroyed before their areas are painted, and this happens even when there
    // is no display or colour to paint with. The result is presented only if all three fills
    // succeed.
    m_backButton.reset();
    m_nextButton.reset();
    if (display == nullptr || background == nullptr)
        return;
    if (!display->fillScreenRect(m_backRect, *background) || !display->fillScreenRect(m_nextRect, *background)
        || !display->fillScreenRect(m_windowRect, *background))
        return;
    display->present(true, false);
}

bool Instruct::navigate(qint32 code)
{
    // The sign carries the kind of event: 28 is looked up as a press of 28 and -28 as a release of
    // 28. The next keys are tested first, so a code in both lists moves forward.
    const bool next = code >= 0 ? m_nextKeys->isPressListed(code) : m_nextKeys->isReleaseListed(-code);
    if (next) {
        ++m_pageIndex;
        return true;
    }
    const bool previous = code >= 0 ? m_previousKeys->isPressListed(code) : m_previousKeys->isReleaseListed(-code);
    // On the first page a previous key changes nothing and returns false, so the wait goes on.
    if (previous && m_pageIndex > 0) {
        --m_pageIndex;
        return true;
    }
    return false;
}

bool Instruct::waitForPageInput()
{
    RunContext* context = runContext();
    // The minimum wait comes before the flush, so input during it is discarded. The time-out
    // starts only afterwards: a wait of 500 and a time-out of 2000 keep an untouched page up for
    // about 2500 ms.
    waitMsPumping(context, m_wait);
    DeviceInputBase* devices = context != nullptr ? context->deviceInput() : nullptr;
    // With no device input nothing could turn the page, so the caller treats it as timed out and
    // moves on after the minimum wait.
    if (devices == nullptr)
        return false;
    // What was typed or clicked before the page showed (a second click on the button that turned
    // the last page) must not turn this one.
    devices->flush();
    platform::RunQueue& queue = platform::runQueue();
    // Button clicks travel as messages in the run queue, so waiting ones are removed there as well
    // as flushed from the devices.
    queue.remove(platform::RunMessageId::InstructButton, platform::RunMessageId::InstructButton);

    if (context->isSimulatedRun()) {
        // Only the next keys are handed over, so a simulated response is drawn from keys that move
        // forward.
        if (SimulatedResponder* responder = context->simulatedResponder())
            responder->scheduleResponse(nullptr, m_inputDevice, m_nextKeys.get());
    }

    platform::IClock& clock = platform::clock();
    const qint64 start = clock.counts();
    // A deadline of -1 means no limit, which is the case for a time-out of 0 or less.
    const qint64 deadline = m_currentTimeout > 0 ? countsAfterMs(start, m_currentTimeout) : -1;
    OpenEndedWait openWait(context);
    PortSetting port;
    port.kind = m_inputDevice.kind;
    port.portNumber = m_inputDevice.portNumber;
    port.name = m_inputDevice.name;
    SerialDevice* serial = m_inputDevice.kind == InputDeviceCom || m_inputDevice.kind == InputDeviceXid
                               ? context->serialDevice(port)
                               : nullptr;
    for (;;) {
        bool moved = false;
        switch (m_inputDevice.kind) {
        case InputDeviceCom:
        case InputDeviceXid: {
            qint32 byte = 0;
            // The stop test comes after the poll, so input that arrives together with a stop
            // request does not turn the page.
            if (devices->pollPort(serial, byte) && !isRunStopping())
                moved = navigate(byte);
            context->pumpMessage();
            break;
        }
        case InputDeviceLpt:
        case InputDeviceLptData: {
            quint32 value = 0;
            const qint32 kind = m_inputDevice.kind == InputDeviceLpt ? ParallelStatus : ParallelData;
            if (devices->pollParallelPort(m_inputDevice.portNumber, kind, value, 0) && !isRunStopping())
                moved = navigate(qint32(value));
            context->pumpMessage();
            break;
        }
        case InputDeviceInstruct: {
            qint32 command = 0;
            if (devices->pollInstruct(command) && !isRunStopping()) {
                // The first page ignores a click on the back button, as navigate() does for keys.
                // A click on next on the last page moves the index to the page count, which ends
                // the loop in showPages().
                if (command == InstructButton::NextId) {
                    ++m_pageIndex;
                    moved = true;
                } else if (command == InstructButton::PreviousId && m_pageIndex > 0) {
                    --m_pageIndex;
                    moved = true;
                }
            }
            break;
        }
        default: {
            qint32 code = 0;
            if (devices->pollKey(code) && !isRunStopping())
                moved = navigate(code);
            break;
        }
        }
        // A turned page is reported before the stop and deadline tests, so input taken in the last
        // poll still counts.
        if (moved)
            return true;
        if (isRunStopping())
            return false;
        if (deadline >= 0 && clock.counts() >= deadline)
            return false;
        if (deadline < 0 && openWait.nothingCanEnd())
            continue;
        // The hold is a named object so that it lasts through the idle below and ends with this
        // pass of the loop.
        const platform::RunQueue::UserInputHold hold(
            queue, m_inputDevice.kind == InputDeviceKeyboard && devices->keysWakeRunThread());
        const qint64 step = countsAfterMs(clock.counts(), 1);
        // Sleeps for a millisecond at most, and less when the deadline is nearer, so the ports are
        // polled often and a time-out is not overslept by a whole step.
        clock.idleBetweenPolls(deadline >= 0 ? std::min(step, deadline) : step, &queue);
    }
}

} // namespace arvella
