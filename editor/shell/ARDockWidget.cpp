/*
 * Keeps a bottom panel's icon on the tab that the main window's layout makes for it. Docking,
 * floating and visibility signals lead to the same tab search as a new icon does. The search
 * borrows the panel's window title for a moment and puts the old one back before it returns.
 */
#include "editor/shell/ARDockWidget.h"

#include <QAction>
#include <QTabBar>

const QString ARDockWidget::TabSearchTitle = QStringLiteral("\\\\~~ARDockWidget::_dock_tab_bar||//");

ARDockWidget::ARDockWidget(const QIcon& icon, const QString& title, QWidget* parent,
                           Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_tabIcon(icon)
{
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFloating(false);
    toggleViewAction()->setIcon(m_tabIcon);
    connect(this, &QDockWidget::dockLocationChanged, this, &ARDockWidget::updateTabIcon);
    connect(this, &QDockWidget::topLevelChanged, this, &ARDockWidget::updateTabIcon);
    connect(this, &QDockWidget::visibilityChanged, this, &ARDockWidget::updateTabIcon);
}

void ARDockWidget::setTabIcon(const QIcon& icon)
{
    m_tabIcon = icon;
    toggleViewAction()->setIcon(m_tabIcon);
    updateTabIcon();
}

void ARDockWidget::updateTabIcon()
{
    if (!isVisible() || isFloating())
        return;
    // The search covers the whole window because the tab bars belong to the main window, not to
    // the panel.
    const QList<QTabBar*> tabBars = window()->findChildren<QTabBar*>();
    // The layout names the panel's tab after its title at once, so a unique title marks the tab.
    const QString title = windowTitle();
    setWindowTitle(TabSearchTitle);
    // A match ends both loops; a panel without a tab finds none and merely gets its title back.
    bool found = false;
    for (QTabBar* tabBar : tabBars) {
        for (int i = 0; i < tabBar->count() && !found; ++i) {
            if (tabBar->tabText(i) == TabSearchTitle) {
                tabBar->setTabIcon(i, m_tabIcon);
                found = true;
            }
        }
        if (found)
            break;
    }
    setWindowTitle(title);
}
