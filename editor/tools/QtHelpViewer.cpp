#include "editor/tools/QtHelpViewer.h"

#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A text browser that loads "qthelp://" pages and their images from the help engine.
class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {
    }

    QVariant loadResource(int type, const QUrl& url) override
    {
        if (url.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(url);
        return QTextBrowser::loadResource(type, url);
    }

private:
    QHelpEngine* m_engine;
};

enum Tab { ContentsTab = 0, IndexTab = 1, SearchTab = 2 };

} // namespace

std::unique_ptr<HelpController::IViewer> QtHelpViewer::bind(const QString& collectionFile)
{
    // A help engine on a missing file would create an empty collection: check that it opens,
    // read-only, before binding.
    if (!QFileInfo(collectionFile).isFile())
        return nullptr;
    QHelpEngineCore probe(collectionFile);
    probe.setReadOnly(true);
    if (!probe.setupData())
        return nullptr;
    return std::make_unique<QtHelpViewer>(collectionFile);
}

QtHelpViewer::QtHelpViewer(const QString& collectionFile)
    : m_collectionFile(collectionFile)
{
}

QtHelpViewer::~QtHelpViewer()
{
    delete m_window.data();
}

QUrl QtHelpViewer::pageUrl(const QString& target)
{
    const int separator = target.lastIndexOf(QLatin1String("::"));
    if (separator < 0)
        return QUrl();
    QString path = target.mid(separator + 2);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return QUrl(QStringLiteral("qthelp://%1/%2%3")
                    .arg(QLatin1String(Namespace), QLatin1String(VirtualFolder), path));
}

void QtHelpViewer::makeWindow(QWidget* owner)
{
    delete m_window.data();

    QWidget* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(QObject::tr("Arvella Help"));
    window->resize(900, 640);
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    m_engine = new QHelpEngine(m_collectionFile, window);
    m_engine->setReadOnly(true);
    m_engine->setupData();

    auto* splitter = new QSplitter(window);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));
    m_browser = new HelpBrowser(m_engine, splitter);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));

    QHelpContentWidget* contents = m_engine->contentWidget();
    m_tabs->insertTab(ContentsTab, contents, QObject::tr("Contents"));
    QHelpIndexWidget* index = m_engine->indexWidget();
    m_tabs->insertTab(IndexTab, index, QObject::tr("Index"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchEngine* search = m_engine->searchEngine();
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget());
    m_tabs->insertTab(SearchTab, searchPage, QObject::tr("Search"));

    QTextBrowser* browser = m_browser;
    QObject::connect(contents, &QHelpContentWidget::linkActivated, browser,
                     [browser](const QUrl& url) { browser->setSource(url); });
    QObject::connect(index, &QHelpIndexWidget::documentActivated, browser,
                     [browser](const QHelpLink& link, const QString&) { browser->setSource(link.url); });
    QObject::connect(index, &QHelpIndexWidget::documentsActivated, browser,
                     [browser](const QList<QHelpLink>& links, const QString&) {
                         if (!links.isEmpty())
                             browser->setSource(links.first().url);
                     });
    QObject::connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, browser,
                     [browser](const QUrl& url) { browser->setSource(url); });
    QObject::connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
                     [search]() { search->search(search->queryWidget()->searchInput()); });
    // The search index is built once per window, when the collection has been read.
    search->scheduleIndexDocumentation();

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    splitter->setStretchFactor(1, 3);

    m_window = window;
}

void QtHelpViewer::show(QWidget* owner, HelpController::Command command, const QString& target)
{
    if (!m_window || m_window->parentWidget() != owner)
        makeWindow(owner);

    switch (command) {
    case HelpController::DisplayTopic:
        m_browser->setSource(pageUrl(target));
        break;
    case HelpController::DisplayToc:
        m_tabs->setCurrentIndex(ContentsTab);
        break;
    case HelpController::DisplayIndex:
        m_tabs->setCurrentIndex(IndexTab);
        break;
    case HelpController::DisplaySearch:
        m_tabs->setCurrentIndex(SearchTab);
        m_engine->searchEngine()->search(QString());
        break;
    }
    if (m_browser->source().isEmpty())
        m_browser->setSource(pageUrl(target + QStringLiteral("::/html/main.htm")));

    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
