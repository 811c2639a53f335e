/*
 * Turns each help request into a command and a target string and passes both to a viewer. The
 * public slots differ only in that pair and meet in one private method, which binds the viewer on
 * the first request and picks the owner window.
 */
#include "editor/tools/HelpController.h"

#include "editor/tools/QtHelpViewer.h"

#include <QCoreApplication>

QString HelpController::defaultHelpFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Arvella.qhc");
}

HelpController::HelpController(const QString& helpFilePath, QWidget* defaultOwner)
    : HelpController(helpFilePath, defaultOwner, &QtHelpViewer::bind)
{
}

HelpController::HelpController(const QString& helpFilePath, QWidget* defaultOwner, ViewerBinder binder)
    : QObject(defaultOwner)
    , m_helpFilePath(helpFilePath)
    , m_defaultOwner(defaultOwner)
    , m_binder(binder)
{
}

HelpController::~HelpController() = default;

void HelpController::showIndex(QWidget* parent)
{
    display(parent, DisplayIndex, m_helpFilePath);
}

void HelpController::showIndex()
{
    showIndex(nullptr);
}

void HelpController::showToc(QWidget* parent)
{
    display(parent, DisplayToc, m_helpFilePath);
}

void HelpController::showToc()
{
    showToc(nullptr);
}

void HelpController::showSearch(QWidget* parent)
{
    // The viewer runs an empty full-text query on its search page.
    display(parent, DisplaySearch, m_helpFilePath);
}

void HelpController::showSearch()
{
    showSearch(nullptr);
}

void HelpController::showTopic(const QString& topic, QWidget* parent)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the help file path is
    // not replaced by the topic.
    const QString target = topic.isEmpty()
        ? QStringLiteral("%1::/html/main.htm").arg(m_helpFilePath)
        : QStringLiteral("%1::/html/%2").arg(m_helpFilePath, topic);
    display(parent, DisplayTopic, target);
}

void HelpController::showTopic(const QString& topic)
{
    showTopic(topic, nullptr);
}

void HelpController::showTopic()
{
    showTopic(QString(), nullptr);
}

QWidget* HelpController::ownerFor(QWidget* parent) const
{
    if (parent)
        return parent->window();
    if (m_defaultOwner)
        return m_defaultOwner->window();
    return nullptr;
}

void HelpController::display(QWidget* parent, Command command, const QString& target)
{
    if (!m_bindTried) {
        // Set before the binder runs and kept when it returns null, so a failed bind is not tried
        // again on later requests.
        m_bindTried = true;
        if (m_binder)
            m_viewer = m_binder(m_helpFilePath);
    }
    // A null parent falls back to the default owner here, which is how the overloads without a
    // widget work.
    if (m_viewer)
        m_viewer->show(ownerFor(parent), command, target);
}
