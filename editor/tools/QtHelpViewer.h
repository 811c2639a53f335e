#pragma once

#include "editor/tools/HelpController.h"

#include <QPointer>
#include <QString>

class QHelpEngine;
class QTabWidget;
class QTextBrowser;
class QWidget;

// Shows the help collection in a window of its own, owned by the requesting top-level window: a
// page browser beside the contents, the index and the full-text search, each on a tab. Pages come
// from the collection through "qthelp://" addresses, inside this process.
class QtHelpViewer : public HelpController::IViewer
{
public:
    // The collection's namespace and virtual folder, as the build writes them into the help project.
    static constexpr const char* Namespace = "org.arvella.help";
    static constexpr const char* VirtualFolder = "doc";

    // A viewer for the collection, or null when the collection does not open.
    static std::unique_ptr<HelpController::IViewer> bind(const QString& collectionFile);

    explicit QtHelpViewer(const QString& collectionFile);
    ~QtHelpViewer() override;

    void show(QWidget* owner, HelpController::Command command, const QString& target) override;

    // The page address of a target "<file>::/html/<topic>"; empty for a target without a page.
    static QUrl pageUrl(const QString& target);

    // The open help window, null before the first call (tests look inside).
    QWidget* window() const { return m_window; }

private:
    void makeWindow(QWidget* owner);

    QString m_collectionFile;
    QPointer<QWidget> m_window;
    // Children of the window.
    QHelpEngine* m_engine = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTextBrowser* m_browser = nullptr;
};
