/*
 * Holds the script-wide default settings. setAttribute parses the script's text into them, while
 * getProperty and setProperty read and write a part of them as properties, passing window codes on
 * to the response's window. The finish page and the default reset interval live outside the
 * object, behind a lock, so that all Defaults objects share them. Canvas and window settings go
 * straight to the current display when there is one. validate makes the checks that need the final
 * values: refresh rate, minimum version and finish page.
 */
#include "engine/script/DefaultsElement.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/QuitCommand.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/devices/ParallelPort.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/files/Path.h"
#include "engine/host/ComputerBase.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String ObsoleteCommand{"This command is obsolete and will be ignored."};
const QLatin1String RefreshRateUnknown{
    "Unable to detect refresh rate. See help on the <defaults> refreshrate command for more info."};
const QLatin1String VersionTooOld{
    "This script requires Arvella version %1 or higher to run. Download the latest version from "};
const QLatin1String FinishPageNotWebAddress{
    "Invalid setting. The finish page must be a web address."};
const QLatin1String MakerSite{"https://www.arvella.org"};

// The host sets the finish page from its own thread while no run lasts; the run reads it at its
// end. A lock keeps the text whole.
QMutex g_processLock;
// Shared by all Defaults objects and outliving each of them. Use the accessors below, which hold
// the lock for one read or one write at a time.
QString g_finishPage;
qint32 g_defaultResetInterval = NoDefaultResetInterval;

// A value as text: a string loses one pair of surrounding double quotes.
QString valueText(const ExpressionValue& value)
{
    QString text = value.toString();
    // The size test keeps a text of one lone quote from counting as both the opening and the
    // closing one. A string "abc" in quotes becomes abc; values of other types pass unchanged.
    if (value.type() == ExpressionValue::Type::String && text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

void setWhite(ColorSetting& color)
{
    color.setConstant(ColorSetting::Red, 255);
    color.setConstant(ColorSetting::Green, 255);
    color.setConstant(ColorSetting::Blue, 255);
    color.setConstant(ColorSetting::Alpha, 255);
}

} // namespace

QString finishPage()
{
    QMutexLocker locker(&g_processLock);
    // The return value is made before the locker is destroyed, so the caller gets its own QString
    // and needs no lock to use it.
    return g_finishPage;
}

void setFinishPage(const QString& page)
{
    QMutexLocker locker(&g_processLock);
    g_finishPage = page;
}

qint32 defaultResetInterval()
{
    QMutexLocker locker(&g_processLock);
    return g_defaultResetInterval;
}

void setDefaultResetInterval(qint32 interval)
{
    QMutexLocker locker(&g_processLock);
    g_defaultResetInterval = interval;
}

// Positions start at 50 with the Pct unit and pauses at 0. The response, the pauses and the
// positions are created here because the property methods use them without a null test. The baud
// rate list starts with BaudRateCount zeros, and the first two entries serve the com1 and com2
// commands.
Defaults::Defaults()
    : Element(QString(), QString(), element::defaults),
      m_errorFeedback(std::make_unique<ResponseFeedback>(this, ResponseFeedback::NoMessage)),
      m_correctFeedback(std::make_unique<ResponseFeedback>(this, ResponseFeedback::NoMessage)),
      m_font(std::make_unique<ARFont>(this)),
      // Named "response" whatever the defaults are called: scripts name it so.
      m_response(makeElement<Response>(nullptr, QStringLiteral("response"),
                                       Element::NamedAfterOwner)),
      m_preTrialPause(std::make_unique<ExpressionSetting>(this, 0.0)),
      m_postTrialPause(std::make_unique<ExpressionSetting>(this, 0.0)),
      m_screenColor(this),
      m_textBackgroundColor(this),
      m_textColor(this),
      m_horizontalPosition(std::make_unique<ExpressionSetting>(
          this, 50.0, ExpressionSetting::Horizontal, ARExtent::Pct)),
      m_verticalPosition(
          std::make_unique<ExpressionSetting>(this, 50.0, ExpressionSetting::Vertical, ARExtent::Pct)),
      m_baudRates(BaudRateCount, 0),
      m_correctResponses(std::make_unique<CorrectResponseValues>(this)),
      m_validResponses(std::make_unique<ValidResponseValues>(this))
{
    setWhite(m_screenColor);
    setWhite(m_textBackgroundColor);
    if (const GraphicsBase* display = GraphicsBase::current())
        m_refreshRate = display->refreshRate();
    // Milliseconds per frame: a rate of 60 gives about 16.67. A rate of 0 gives 0 instead of a
    // division by zero, and validate reports it.
    m_frameDuration = m_refreshRate > 0 ? 1000.0 / m_refreshRate : 0.0;
}

// Defined here because deleting what the unique_ptr members hold needs complete types, which the
// includes above supply.
Defaults::~Defaults() = default;

ParallelPort* Defaults::parallelPort() const
{
    // A port set on this object takes precedence over the run's port.
    return m_parallelPort != nullptr ? m_parallelPort : runParallelPort();
}

// ---- PropertyBag -------------------------------------------------------------------------------

bool Defaults::getProperty(Property& property, ExpressionValue& value)
{
    const PropertyCode code = property.code();
    switch (code) {
    case prop::finishpage:
        value.setQuotedString(finishPage());
        return true;
    case prop::fontheight:
        // Without a font the height reads as the integer 0 rather than failing.
        if (m_font)
            value.setExtent(m_font->height());
        else
            value.setInt(0);
        return true;
    case prop::hposition:
        return m_horizontalPosition->evaluate(value);
    case prop::vposition:
        return m_verticalPosition->evaluate(value);
    case prop::pretrialpause:
        return m_preTrialPause->evaluate(value);
    case prop::posttrialpause:
        return m_postTrialPause->evaluate(value);
    // Must stay a case of its own: the default branch would evaluate the setting instead of giving
    // the current centre. setProperty has no such case, so a write goes through the window's
    // settings like the other window codes.
    case prop::windowcenter:
        value.setInt64(m_response->window().center());
        return true;
    // Only these two codes are passed on to Element; any other code that is neither listed nor a
    // window setting returns false.
    case prop::name:
    case prop::typename_:
        return Element::getProperty(property, value);
    default:
        if (ExpressionSetting* setting = m_response->window().setting(code))
            return setting->evaluate(value);
        return false;
    }
}

bool Defaults::setProperty(Property& property, const ExpressionValue& value)
{
    const PropertyCode code = property.code();
    switch (code) {
    case prop::finishpage:
        // Changes the shared page, so the new value is seen through every Defaults object. Its
        // form is not checked here but in validate.
        setFinishPage(valueText(value));
        return true;
    case prop::fontheight:
        // A height can be set before any font exists, so one is created to hold it.
        if (!m_font)
            m_font = std::make_unique<ARFont>(this);
        return m_font->setHeight(value);
    case prop::hposition:
        return m_horizontalPosition->setValue(value);
    case prop::vposition:
        return m_verticalPosition->setValue(value);
    case prop::pretrialpause:
        return m_preTrialPause->setValue(value);
    case prop::posttrialpause:
        return m_postTrialPause->setValue(value);
    default:
        // Null here means that the code is no window setting, and the write is refused.
        if (ExpressionSetting* setting = m_response->window().setting(code))
            return setting->setValue(value);
        return false;
    }
}

void Defaults::registerProperties()
{
    Element::registerProperties();
    // A code added here also needs an answer in getProperty and setProperty, either a case of its
    // own or a window setting; otherwise the property would be registered but every access would
    // return false.
    static constexpr PropertyCode Codes[] = {
        prop::pretrialpause,     prop::posttrialpause,     prop::windowcenter,
        prop::windowwidth,       prop::windowonset,        prop::windowoffset,
        prop::windowhitduration, prop::windowmaxcenter,    prop::windowmincenter,
        prop::windowincunit,     prop::windowdecunit,      prop::windowincthreshold,
        prop::windowdecthreshold, prop::hposition,         prop::vposition,
        prop::fontheight,        prop::finishpage,
    };
    for (const PropertyCode code : Codes)
        addProperty(code, false, -1, defaultPropertyCode());
}

// ---- Element -----------------------------------------------------------------------------------

bool Defaults::setAttribute(AttributeCommand& command)
{
    // A code of -1 has no keyword to look up, so the command's own name is used.
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    const QString& text = command.value;
    // May be null. Commands are parsed all the same, and each use of the display below is guarded.
    GraphicsBase* display = GraphicsBase::current();
    try {
        switch (command.code) {
        case attr::bidirectional: {
            const int end = parseKeyword(text, 0, SwitchKeywords, m_bidirectional);
            if (display)
                display->setBidirectional(m_bidirectional);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::blockfeedback:
            return parseBlockFeedback(text, m_blockFeedback) >= 0;
        case attr::canvasaspectratio:
        case attr::windowaspectratio: {
            double width = 0.0;
            double height = 0.0;
            // A refused ratio leaves the display as it was. The ratio is kept in no field here:
            // without a display the text is only checked.
            if (parseAspectRatio(text, width, height) < 0)
                return false;
            if (display && command.code == attr::canvasaspectratio)
                display->setCanvasAspectRatio(width, height);
            else if (display)
                display->setWindowAspectRatio(width, height);
            return true;
        }
        case attr::canvasposition: {
            const int end = parsePosition(text, m_canvasX, m_canvasY);
            // The display is told only after a successful parse, so a refused text does not move
            // the canvas. The size commands below follow the same rule.
            if (end >= 0 && display)
                display->setCanvasPosition(m_canvasX.get(), m_canvasY.get());
            return end >= 0;
        }
        case attr::canvassize: {
            const int end = parseSize(text, m_canvasWidth, m_canvasHeight, ARExtent::Pct);
            if (end >= 0 && display)
                display->setCanvasSize(m_canvasWidth.get(), m_canvasHeight.get());
            return end >= 0;
        }
        case attr::windowsize: {
            const int end = parseSize(text, m_windowWidth, m_windowHeight, ARExtent::Pct);
            if (end >= 0 && display)
                display->setWindowSize(m_windowWidth.get(), m_windowHeight.get());
            return end >= 0;
        }
        // Two names for one setting: both write m_textColor, so the one handled later decides.
        case attr::color:
        case attr::txcolor:
            return parseColorInto(text, m_textColor) >= 0;
        case attr::screencolor:
            return parseColorInto(text, m_screenColor) >= 0;
        case attr::txbgcolor:
            return parseColorInto(text, m_textBackgroundColor) >= 0;
        case attr::com1baudrate:
        case attr::com2baudrate: {
            // A reference into the list, so the parser writes the entry directly: com1 is entry 0
            // and com2 entry 1 of the same list that combaudrates fills.
            qint32& entry = m_baudRates[command.code == attr::com1baudrate ? 0 : 1];
            const int end = parseIntegerInRange(text, 0, 1, NoUpperLimit, entry);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::combaudrates:
            return parseBaudRates(text, m_baudRates) >= 0;
        case attr::correctkeys:
        case attr::correctresponse:
            // The device kind passed is the one parsed so far. An inputdevice command handled
            // later does not read these values again; the same holds for the valid responses
            // below.
            return parseCorrectResponses(text, m_validResponses.get(), *m_correctResponses,
                                         m_inputDevice.kind)
                   >= 0;
        case attr::validkeys:
        case attr::validresponse:
            return parseResponseValues(text, *m_validResponses, m_inputDevice.kind) >= 0;
        case attr::displaymode:
        case attr::endlock:
        case attr::videosync:
            // Returns true without looking at the text, so scripts that still contain these
            // commands get a warning and not a failure.
            reportWarning(ObsoleteCommand);
            return true;
        case attr::finishpage: {
            QString page;
            const int end = readQuotedText(text, 0, page);
            if (end < 0)
                return false;
            setFinishPage(page);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::font:
            // Starts from a new font, so nothing set on the previous font object, such as a
            // height, stays in m_font. fontstyle does the same.
            m_font = std::make_unique<ARFont>(this);
            return parseFont(text, m_font) >= 0;
        case attr::fontstyle:
            m_font = std::make_unique<ARFont>(this);
            return parseFontStyle(text, m_font) >= 0;
        case attr::fontquality: {
            const int end = parseIntegerInRange(text, 0, 0, 5, m_fontQuality);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::halign: {
            const int end = parseKeyword(text, 0, HorizontalAlignmentKeywords, m_horizontalAlignment);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::valign: {
            const int end = parseKeyword(text, 0, VerticalAlignmentKeywords, m_verticalAlignment);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::inputdevice:
            return parseInputDevice(text, m_inputDevice, parallelPort()) >= 0;
        case attr::italic: {
            bool italic = false;
            if (parseBoolean(text, italic) < 0)
                return false;
            // Kept in fields as well as in the font, because font and fontstyle replace the font
            // object. m_italicGiven tells a given false from no choice at all.
            m_italic = italic;
            m_italicGiven = true;
            if (m_font)
                m_font->setItalic(italic);
            return true;
        }
        case attr::joystickthreshold: {
            // The script gives 0 to 100 and the field holds a hundred times that: 25 is stored as
            // 2500. Dividing first hands the parser the present value in the script's scale, so if
            // it leaves the value alone, 2500 becomes 25 and then 2500 again.
            qint32 value = m_joystickThreshold / 100;
            const int end = parseIntegerInRange(text, 0, 0, 100, value);
            m_joystickThreshold = value * 100;
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::lptaddresses:
            return parseLptAddresses(text, parallelPort()) >= 0;
        case attr::minimumversion:
            return parseQuotedString(text, m_minimumVersion) >= 0;
        case attr::position:
            return parsePosition(text, m_horizontalPosition, m_verticalPosition) >= 0;
        case attr::posttrialpause:
            // The text is handed to the setting as it stands, without outer blanks, and the
            // command returns true whatever it holds. pretrialpause works alike.
            m_postTrialPause->setText(text.trimmed());
            return true;
        case attr::pretrialpause:
            m_preTrialPause->setText(text.trimmed());
            return true;
        case attr::quitcommand:
            return parseQuitCommand(text, m_quitCommand) >= 0;
        case attr::refreshrate: {
            // The parser works on a signed number while the field is unsigned. The local copy,
            // with the test for a positive rate below, stores a refused -5 as 0 instead of letting
            // it wrap round to a huge rate.
            qint32 rate = qint32(m_refreshRate);
            const int end = parseIntegerInRange(text, 0, 1, NoUpperLimit, rate);
            // Kept also when refused, as every integer setting is; 0 is then caught by validate.
            m_refreshRate = rate > 0 ? quint32(rate) : 0;
            // The script's rate wins over the one the display reported: frames are counted in it.
            m_frameDuration = m_refreshRate > 0 ? 1000.0 / m_refreshRate : 0.0;
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::resetinterval: {
            // Parsing works on a local copy, so the lock is held only for the read and for the
            // write, not while the text is parsed.
            qint32 interval = defaultResetInterval();
            const int end = parseIntegerInRange(text, 0, 0, NoUpperLimit, interval);
            setDefaultResetInterval(interval);
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        case attr::voicekeythreshold: {
            qint32 value = qint32(m_voiceKeyThreshold);
            const int end = parseIntegerInRange(text, 0, 0, 100, value);
            m_voiceKeyThreshold = value;
            return checkAttributeEnd(text, end, 0) >= 0;
        }
        default:
            return Element::setAttribute(command);
        }
    } catch (const std::exception&) {
        // Ends the command like a failed parse, with false; fields written before the exception
        // keep their new values. An exception not derived from std::exception passes on to the
        // caller.
        reportError(UnableToParse);
        return false;
    }
}

// The checks are independent and none stops the next, so one script can draw all three messages.
void Defaults::validate()
{
    if (m_refreshRate == 0)
        reportError(RefreshRateUnknown);
    if (!meetsMinimumVersion(m_minimumVersion, engineVersion()))
        formatSettingError(QString(VersionTooOld) + MakerSite + u'.', m_minimumVersion);
    const QString page = finishPage();
    if (!page.isEmpty() && !page.startsWith(QLatin1String("http://"))
        && !page.startsWith(QLatin1String("https://"))) {
        setCurrentAttribute(QStringLiteral("finishpage"));
        reportError(FinishPageNotWebAddress);
        setCurrentAttribute(QString());
    }
}

bool Defaults::isBidirectional() const
{
    // -1 means that the script gave no choice, and the computer's reading direction decides, or
    // false when there is no computer object. Otherwise 1 is on and any other value is off.
    if (m_bidirectional != -1)
        return m_bidirectional == 1;
    ComputerBase* computer = ComputerBase::current();
    return computer && computer->isRightToLeft();
}

double Defaults::frameDuration()
{
    // Works out the duration when it is still 0 although a rate is known. With no rate it returns
    // 0, so a caller that divides by the result must test it first.
    if (m_frameDuration == 0.0 && m_refreshRate > 0)
        m_frameDuration = 1000.0 / m_refreshRate;
    return m_frameDuration;
}

// Compares the parts as numbers from the left, and the first difference decides: 6.10 meets a
// minimum of 6.9, since 6 equals 6 and 10 is greater than 9, where a comparison as text would say
// no. An empty minimum has no parts, so the loop does not run and any version meets it.
bool Defaults::meetsMinimumVersion(const QString& minimum, const QString& engineVersion)
{
    // Empty parts are dropped, so 6..1 is read as 6 and 1.
    const QStringList required = minimum.split(u'.', Qt::SkipEmptyParts);
    const QStringList own = engineVersion.split(u'.', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < required.size() && i < own.size(); ++i) {
        bool ownOk = false;
        bool requiredOk = false;
        const qint64 ownPart = own.at(i).toLongLong(&ownOk, 10);
        const qint64 requiredPart = required.at(i).toLongLong(&requiredOk, 10);
        // A part that is not a whole number, such as 5b, counts as not met, but only if no earlier
        // part has decided: 7.0 meets 6.5b at the first part.
        if (!ownOk || !requiredOk)
            return false;
        if (ownPart != requiredPart)
            return ownPart > requiredPart;
    }
    return true;
}

QString Defaults::engineVersion()
{
    return webIdentity().versionText;
}

} // namespace arvella
