#pragma once

#include "editor/tools/HelpController.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QHelpEngine;
class QLineEdit;
class QListView;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeView;
class QWidget;

// Shows the help collection in a window owned by the requesting top-level window: a page browser
// beside the contents, the index and the full-text search, each on a tab. Pages come from the
// collection through "qthelp://" addresses, inside this process. One help engine serves the
// viewer's life; each owner gets a window of its own (a window of another owner goes), whose views
// show the engine's models.
class QtHelpViewer : public HelpController::IViewer
{
public:
    // The collection's namespace and virtual folder, as the build writes them into the help project.
    static constexpr const char* Namespace = "org.arvella.help";
    static constexpr const char* VirtualFolder = "doc";

    // A viewer for the collection, or null when the collection does not open.
    static std::unique_ptr<HelpController::IViewer> bind(const QString& collectionFile);

    ~QtHelpViewer() override;

    void show(QWidget* owner, HelpController::Command command, const QString& target) override;

    // The page address of a target "<file>::/html/<topic>"; empty for a target without a page.
    static QUrl pageUrl(const QString& target);

    // The open help window, null before the first call or after its owner went (tests look inside).
    QWidget* window() const { return m_window; }
    QHelpEngine& engine() const { return *m_engine; }
    // Whether the full-text index is still being built.
    bool isIndexing() const { return m_indexing; }

private:
    explicit QtHelpViewer(std::unique_ptr<QHelpEngine> engine);
    void makeWindow(QWidget* owner);
    void openPage(const QUrl& url);
    void showSearchResults();

    std::unique_ptr<QHelpEngine> m_engine;
    bool m_indexing = false;
    QPointer<QWidget> m_window;
    // Children of the window.
    QTabWidget* m_tabs = nullptr;
    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QListWidget* m_searchResults = nullptr;
};
