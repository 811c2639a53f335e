/*
 * Keeps the path of an HTML instruction page and links it to the view that displays it.
 * setAttribute() resolves /file into m_file, and validate() checks afterwards that the path names
 * something that exists. createWindow() makes the browser view, while refreshText() goes through
 * the instruct settings of the current script to whichever view is in use there.
 */
#include "engine/survey/HtmlPage.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/files/Path.h"
#include "engine/flow/InstructSettings.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/survey/HtmlPageWnd.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String MandatoryAttribute{"Mandatory attribute is not defined."};
const QLatin1String CouldNotLocateFile{"Could not locate '%1'."};
const QLatin1String UnableToParse{"Unable to parse command."};

} // namespace

HtmlPage::HtmlPage(const QString& name) : Page(name, element::htmlpage) {}

HtmlPage::~HtmlPage() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void HtmlPage::registerProperties()
{
    Page::registerProperties();
    addProperty(prop::file, true, -1, -1);
}

bool HtmlPage::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() == prop::file) {
        value.setQuotedString(m_file);
        return true;
    }
    return Page::getProperty(property, value);
}

// ---- Element -----------------------------------------------------------------------------------

int HtmlPage::parseAttributes(const QString& body)
{
    return Element::parseAttributes(body);
}

bool HtmlPage::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::file)
        return false;
    try {
        QString name;
        if (parseQuotedString(command.value, name) < 0)
            return false;
        name = name.trimmed();
        // A blank name is accepted without touching m_file; if no path was set before, validate()
        // reports it.
        if (name.isEmpty())
            return true;
        Script* script = Script::current();
        // A relative name that cannot be resolved (against an ftp folder) is kept as written: it
        // names nothing, which the validation reports.
        if (!Path::resolve(name, script ? script->baseFolder() : QString(), m_file))
            m_file = name;
        // Registers the path as it was stored, so this has to follow the assignment to m_file.
        if (script)
            script->addReferencedPath(m_file);
        return true;
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void HtmlPage::validate()
{
    Page::validate();
    // Names the attribute for the errors below and is cleared at the end, so that later errors are
    // not put down to /file.
    setCurrentAttribute(QStringLiteral("file"));
    if (m_file.isEmpty()) {
        // A script without /file heard it from the applied-first check already.
        for (const AttributeCommand& command : attributeCommands()) {
            if (command.code == attr::file) {
                reportError(MandatoryAttribute);
                // One report is enough, even when /file was given more than once.
                break;
            }
        }
    } else if (!Path::exists(m_file)) {
        reportError(QString(CouldNotLocateFile).arg(m_file));
    }
    setCurrentAttribute(QString());
}

// ---- The page ----------------------------------------------------------------------------------

std::unique_ptr<InstructWnd> HtmlPage::createWindow()
{
    auto window = std::make_unique<HtmlPageWnd>();
    // A view that could not be created is destroyed here, and the caller gets null.
    if (!window->create())
        return nullptr;
    return window;
}

bool HtmlPage::refreshText()
{
    Script* script = Script::current();
    InstructSettings* settings = InstructSettings::of(script ? script->instruct() : nullptr);
    InstructWnd* view = settings ? settings->pageWindow() : nullptr;
    // Without a view there is nothing to substitute, which counts as success.
    return view ? view->refreshContent(*this, expressions()) : true;
}

} // namespace arvella
