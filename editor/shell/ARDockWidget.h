#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QString>

// The base of the bottom panels (message list, output, search results). Docked panels that share
// the bottom area become tabs of a tab bar that the main window's layout owns; the panel keeps its
// icon on that tab and on its show/hide action, refreshing it whenever it moves, floats, docks,
// shows or hides.
class ARDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    // The title a panel wears for an instant while it looks for its own tab; no panel is named so.
    static const QString TabSearchTitle;

    ARDockWidget(const QIcon& icon, const QString& title, QWidget* parent = nullptr,
                 Qt::WindowFlags flags = {});

    QIcon tabIcon() const { return m_tabIcon; }

public slots:
    void setTabIcon(const QIcon& icon);
    // Puts the icon on the panel's tab, when the panel is docked, shown and tabified.
    void updateTabIcon();

private:
    QIcon m_tabIcon;
};
