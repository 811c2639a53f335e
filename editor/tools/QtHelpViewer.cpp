/*
 * Opens a help collection in a Qt help engine and shows it in a window with contents, index and
 * search tabs beside a page browser. bind prefers a collection whose folder can hold the search
 * index, sets the engine up and hands it to the viewer, which starts indexing at once. show makes
 * or reuses the window and picks a tab or page; choices made in the tabs go through openPage to
 * the browser, which fetches the page from the engine. Searches answer later by signal. The window
 * and the search engine must be destroyed before the help engine.
 */
#include "editor/tools/QtHelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A text browser that loads "qthelp://" pages and their images from the help engine.
class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine& engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {
    }

    QVariant loadResource(int type, const QUrl& url) override
    {
        // QTextBrowser has no access to the collection, so these addresses are answered here;
        // other schemes keep the default loading.
        if (url.scheme() == QLatin1String("qthelp"))
            return m_engine.fileData(url);
        return QTextBrowser::loadResource(type, url);
    }

private:
    QHelpEngine& m_engine;
};

// The values double as tab positions: makeWindow inserts in this order and show selects by them.
enum Tab { ContentsTab = 0, IndexTab = 1, SearchTab = 2 };

} // namespace

namespace {

// The full-text index is kept in a folder beside the collection. Where the program's folder cannot
// be written (an installed program), the collection and its documentation are copied into the
// user's cache folder once per build of them, and the copy is used.
QString searchableCollection(const QString& collectionFile)
{
    const QFileInfo collection(collectionFile);
    if (QFileInfo(collection.absolutePath()).isWritable())
        return collectionFile;
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Each failure from here on falls back to the original collection, so help still opens.
    if (cacheFolder.isEmpty() || !QDir().mkpath(cacheFolder + QStringLiteral("/help")))
        return collectionFile;
    const QDir cache(cacheFolder + QStringLiteral("/help"));
    const QString documentation = collection.absoluteDir().filePath(collection.completeBaseName() + QStringLiteral(".qch"));
    for (const QString& source : {collection.absoluteFilePath(), documentation}) {
        const QString copy = cache.filePath(QFileInfo(source).fileName());
        // The modification time identifies the build: equal times mean the copy is current. A copy
        // that does not exist yet has no valid time and so differs.
        if (QFileInfo(copy).lastModified() == QFileInfo(source).lastModified())
            continue;
        // QFile::copy refuses to overwrite, so an outdated copy has to go first.
        QFile::remove(copy);
        if (!QFile::copy(source, copy))
            return collectionFile;
        QFile copied(copy);
        // The copy takes over the source's time; otherwise the equality test above would fail at
        // the next start and copy again.
        if (!copied.open(QIODevice::ReadWrite)
            || !copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime))
            return collectionFile;
    }
    return cache.filePath(collection.fileName());
}

} // namespace

std::unique_ptr<HelpController::IViewer> QtHelpViewer::bind(const QString& collectionFile)
{
    // A help engine on a missing file would create an empty collection; read-only, it fails.
    if (!QFileInfo(collectionFile).isFile())
        return nullptr;
    auto engine = std::make_unique<QHelpEngine>(searchableCollection(collectionFile));
    engine->setReadOnly(true);
    if (!engine->setupData())
        return nullptr;
    return std::unique_ptr<HelpController::IViewer>(new QtHelpViewer(std::move(engine)));
}

QtHelpViewer::QtHelpViewer(std::unique_ptr<QHelpEngine> engine)
    : m_engine(std::move(engine))
{
    QHelpSearchEngine* search = m_engine->searchEngine();
    // The lambdas capture this; the destructor deletes the search engine, and the connections with
    // it, before the viewer's members go.
    QObject::connect(search, &QHelpSearchEngine::indexingFinished, search, [this] { m_indexing = false; });
    QObject::connect(search, &QHelpSearchEngine::searchingFinished, search, [this](int) { showSearchResults(); });
    // The index is built afresh (the collection is small): one left behind half-written by a
    // program that ended while indexing would otherwise stay.
    m_indexing = true;
    search->reindexDocumentation();
}

QtHelpViewer::~QtHelpViewer()
{
    // The browser holds a reference to the help engine and the views show its models, so the
    // window goes before the engine. If the owner has already destroyed it, the pointer is null
    // and the delete does nothing.
    delete m_window.data();
    // The search engine goes first: its indexer thread reads the help engine, which must still be
    // whole while the search engine's destruction stops and waits for that thread.
    QHelpSearchEngine* search = m_engine->searchEngine();
    search->cancelIndexing();
    search->cancelSearching();
    delete search;
}

QUrl QtHelpViewer::pageUrl(const QString& target)
{
    const int separator = target.lastIndexOf(QLatin1String("::"));
    if (separator < 0)
        return QUrl();
    QString path = target.mid(separator + 2);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // One arg call fills the three places in a single pass, so a percent sequence inside the path
    // is not substituted again.
    return QUrl(QStringLiteral("qthelp://%1/%2%3")
                    .arg(QLatin1String(Namespace), QLatin1String(VirtualFolder), path));
}

void QtHelpViewer::openPage(const QUrl& url)
{
    if (m_browser != nullptr && url.isValid())
        m_browser->setSource(url);
}

void QtHelpViewer::makeWindow(QWidget* owner)
{
    delete m_window.data();

    // The Qt::Window flag makes it a separate window although it has a parent; the parent still
    // destroys it, which clears m_window.
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(QObject::tr("Arvella Help"));
    window->resize(900, 640);

    auto* splitter = new QSplitter(window);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));
    m_browser = new HelpBrowser(*m_engine, splitter);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Index 1 is the browser, the second child added to the splitter, so it takes the extra width
    // when the window grows.
    splitter->setStretchFactor(1, 3);

    auto* contents = new QTreeView;
    contents->setObjectName(QStringLiteral("helpContents"));
    contents->setHeaderHidden(true);
    // setModel does not take ownership: the model stays with the engine and serves the next window
    // too.
    contents->setModel(m_engine->contentModel());
    m_tabs->insertTab(ContentsTab, contents, QObject::tr("Contents"));
    QObject::connect(contents, &QTreeView::activated, window, [this](const QModelIndex& index) {
        if (QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index))
            openPage(item->url());
    });

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* indexFilter = new QLineEdit(indexPage);
    indexFilter->setObjectName(QStringLiteral("helpIndexFilter"));
    auto* index = new QListView(indexPage);
    index->setObjectName(QStringLiteral("helpIndex"));
    index->setModel(m_engine->indexModel());
    indexLayout->addWidget(indexFilter);
    indexLayout->addWidget(index);
    m_tabs->insertTab(IndexTab, indexPage, QObject::tr("Index"));
    // Typing narrows the engine's index model, and the entry that filter returns becomes the
    // current one.
    QObject::connect(indexFilter, &QLineEdit::textChanged, index, [this, index](const QString& text) {
        index->setCurrentIndex(m_engine->indexModel()->filter(text));
    });
    QObject::connect(index, &QListView::activated, window, [this](const QModelIndex& item) {
        // A keyword may lead to several pages; the first one is opened.
        const QList<QHelpLink> links = m_engine->documentsForKeyword(item.data().toString());
        if (!links.isEmpty())
            openPage(links.first().url);
    });

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    m_searchEdit = new QLineEdit(searchPage);
    m_searchEdit->setObjectName(QStringLiteral("helpSearchText"));
    m_searchResults = new QListWidget(searchPage);
    m_searchResults->setObjectName(QStringLiteral("helpSearchResults"));
    searchLayout->addWidget(m_searchEdit);
    searchLayout->addWidget(m_searchResults);
    m_tabs->insertTab(SearchTab, searchPage, QObject::tr("Search"));
    // search returns before the hits are known; searchingFinished later brings them to
    // showSearchResults.
    QObject::connect(m_searchEdit, &QLineEdit::returnPressed, window,
                     [this] { m_engine->searchEngine()->search(m_searchEdit->text()); });
    QObject::connect(m_searchResults, &QListWidget::itemActivated, window,
                     [this](QListWidgetItem* item) { openPage(item->data(Qt::UserRole).toUrl()); });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    m_window = window;
}

void QtHelpViewer::showSearchResults()
{
    // A search can finish after the owner has destroyed the window. m_searchResults then still
    // holds its old address, so only m_window tells that the list is gone.
    if (m_searchResults == nullptr || m_window.isNull())
        return;
    m_searchResults->clear();
    QHelpSearchEngine* search = m_engine->searchEngine();
    for (const QHelpSearchResult& result : search->searchResults(0, search->searchResultCount())) {
        auto* item = new QListWidgetItem(result.title(), m_searchResults);
        // The address travels with the item, where the itemActivated handler reads it back.
        item->setData(Qt::UserRole, result.url());
    }
}

void QtHelpViewer::show(QWidget* owner, HelpController::Command command, const QString& target)
{
    // A window that already belongs to this owner is reused and keeps its page; for another owner
    // it is rebuilt, because the parent decides which window it stays with.
    if (m_window.isNull() || m_window->parentWidget() != owner)
        makeWindow(owner);

    switch (command) {
    case HelpController::DisplayTopic:
        openPage(pageUrl(target));
        break;
    case HelpController::DisplayToc:
        m_tabs->setCurrentIndex(ContentsTab);
        break;
    case HelpController::DisplayIndex:
        m_tabs->setCurrentIndex(IndexTab);
        break;
    case HelpController::DisplaySearch:
        m_tabs->setCurrentIndex(SearchTab);
        m_searchEdit->clear();
        m_engine->searchEngine()->search(QString());
        break;
    }
    // A new window, or a topic without a usable address, leaves the browser without a page, so the
    // main page is loaded. pageUrl cuts at the last "::", which is the one appended here, so
    // anything earlier in the target has no effect.
    if (m_browser->source().isEmpty())
        openPage(pageUrl(target + QStringLiteral("::/html/main.htm")));

    m_window->show();
    // The window may already be open behind others, where show alone would change nothing.
    m_window->raise();
    m_window->activateWindow();
}
