/*
 * Shows a web page or local file in a browser window placed over the stimulus rectangle. loadItem
 * turns the item texts into paths or addresses, and draw picks one of them by the current item
 * number. The calls run prepare, draw, release: prepare sets the rectangle and makes the browser
 * object, the first draw opens the window and navigates, and release drops the browser.
 * m_pageShown tells that first draw from later ones.
 */
#include "engine/stimuli/Html.h"

#include "engine/devices/InputDevice.h"
#include "engine/display/GraphicsBase.h"
#include "engine/files/Path.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/WebBrowser.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String UnableToOpenFile{"Unable to open file '%1'."};
const QLatin1String ItemNotDefined{"Item %1 is not defined."};

bool isAboutAddress(const QString& text)
{
    return text.startsWith(QLatin1String("about:"));
}

// The input device of the trial being run; -1 outside a trial.
qint32 trialInputDevice()
{
    const Script* script = Script::current();
    const auto* trial = dynamic_cast<const Trial*>(script != nullptr ? script->currentTrial() : nullptr);
    return trial != nullptr ? trial->inputDevice().kind : -1;
}

// Whether the device leaves the mouse cursor as the trial set it.
bool keepsCursor(qint32 device)
{
    return device == InputDeviceInstruct || device == InputDeviceMouse || device == InputDeviceMouseKey;
}

void setMouseMode(bool mouseInput)
{
    RunContext* context = RunContext::current();
    if (context != nullptr && context->mouseModeHandler())
        context->mouseModeHandler()(mouseInput, false, false);
}

} // namespace

Html::Html(const QString& name) : VisualStimulus(name, QString(), element::html) {}

// Defined here, where WebBrowser is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete it.
Html::~Html() = default;

// ---- Element -----------------------------------------------------------------------------------

bool Html::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::showborders && command.code != attr::showscrollbars)
        return VisualStimulus::setAttribute(command);
    try {
        setCurrentAttribute(attributeKeyword(command.code));
        bool flag = false;
        // Parsed into a local, so a value that fails to parse leaves the switch as it was.
        if (parseBoolean(command.value, flag) < 0)
            return false;
        (command.code == attr::showborders ? m_showBorders : m_showScrollBars) = flag;
        return true;
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void Html::validate()
{
    VisualStimulus::validate();
    setCurrentAttribute(QStringLiteral("items"));
    const Item* list = itemList();
    if (list == nullptr || list->isDynamic())
        return;
    const QStringList& paths = itemPaths();
    // Counts items rather than paths, so an item without an entry is reported too: with three
    // items and two paths, index 2 gives "unknown".
    for (int index = 0; index < itemCount(); ++index) {
        if (index >= paths.size() || paths.at(index).isEmpty())
            formatSettingError(QString(UnableToOpenFile), QStringLiteral("unknown"));
        else if (!isAboutAddress(paths.at(index)) && !Path::exists(paths.at(index)))
            formatSettingError(QString(UnableToOpenFile), paths.at(index));
    }
}

// ---- Stimulus ----------------------------------------------------------------------------------

void Html::loadItem()
{
    Script* script = Script::current();
    QStringList& paths = itemPaths();
    paths.clear();
    for (int index = 0; index < itemCount(); ++index) {
        QString text;
        if (!expandedItem(index, text))
            continue;
        // A name that cannot be resolved (against an ftp folder) keeps its place empty, which the
        // validation reports.
        QString path;
        if (isAboutAddress(text.trimmed()))
            path = text.trimmed();
        else if (!itemPath(index, path))
            path.clear();
        if (script != nullptr && !path.isEmpty() && !isAboutAddress(path))
            script->addReferencedPath(path);
        paths.append(path);
    }
}

bool Html::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    GraphicsBase* display = GraphicsBase::current();
    // An HTML stimulus fills the canvas unless it is given a size.
    const qint32 width = m_width ? sizePixels(m_width.get()) : display != nullptr ? display->canvasWidth() : 0;
    // Each dimension falls back on its own: a stimulus given only a width keeps it and takes the
    // canvas height. With neither a setting nor a display the size is 0.
    const qint32 height = m_height ? sizePixels(m_height.get()) : display != nullptr ? display->canvasHeight() : 0;
    placeRect(width, height);
    if (!m_browser)
        m_browser = std::make_unique<WebBrowser>();
    // Makes the next draw open and load the page again. A repeated prepare returns above and
    // leaves a shown page alone.
    m_pageShown = false;
    return placeOnScreen() && VisualStimulus::prepare();
}

bool Html::draw()
{
    if (isSkipped())
        return true;
    if (!m_browser)
        return false;
    if (!m_pageShown) {
        const qint32 number = currentItemNumber();
        // Item numbers start at 1 and the paths at 0: with three paths, number 3 reads index 2,
        // while 0 and 4 are reported.
        if (number < 1 || number > itemPaths().size()) {
            reportIntegerError(QString(ItemNotDefined), number);
            return false;
        }
        const qint32 device = trialInputDevice();
        if (!m_browser->create(m_rect, m_showBorders, m_showScrollBars))
            return false;
        // Set as soon as the window exists, so a later draw does not create it again, even when
        // refreshContent below fails.
        m_pageShown = true;
        const bool hideCursor = !keepsCursor(device);
        if (hideCursor) {
            // Mouse mode is on only while navigate runs. Both switches test the same hideCursor
            // value, so they stay paired.
            setMouseMode(true);
            m_browser->setCursorHidden(true);
        }
        m_browser->navigate(itemPaths().at(number - 1));
        if (hideCursor)
            setMouseMode(false);
        if (!m_browser->refreshContent(this, m_expressions))
            return false;
    }
    // The screen under the page stays clear: nothing paints over the browser window.
    GraphicsBase* display = GraphicsBase::current();
    return display != nullptr && display->eraseRect(toQRect(m_rect));
}

bool Html::erase()
{
    if (eraseMode() == EraseNone || isSkipped())
        return true;
    return VisualStimulus::erase();
}

void Html::release()
{
    // The browser goes before erase, so the page no longer covers the area being erased. The base
    // release comes last because the test here needs the prepared state.
    if (isPrepared() && !isSkipped()) {
        m_browser.reset();
        m_pageShown = false;
        erase();
    }
    VisualStimulus::release();
}

} // namespace arvella
