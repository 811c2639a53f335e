/*
 * Shows search hits as a flat list and turns an activated row into its hit's document position.
 * New results go to the model as a whole list, and activation looks the row up in that same list.
 */
#include "editor/shell/SearchResultsDockWidget.h"

#include "editor/shell/PanelTreeView.h"
#include "editor/shell/SearchResultsModel.h"

#include <QTreeView>

SearchResultsDockWidget::SearchResultsDockWidget(QWidget* parent)
    : ARDockWidget(QIcon(QStringLiteral(":/images/find.png")), tr("Search Results"), parent)
{
    setObjectName(QStringLiteral("SearchResultsDockWidget"));
    m_view = new QTreeView(this);
    setWidget(m_view);
    m_model = new SearchResultsModel(this);
    m_view->setModel(m_model);
    setUpPanelTreeView(m_view);
    m_view->setHeaderHidden(true);
    connect(m_view, &QTreeView::activated, this, &SearchResultsDockWidget::onSearchResultActivated);
}

void SearchResultsDockWidget::clear()
{
    m_model->setSearchResults(SearchResultList());
}

void SearchResultsDockWidget::setSearchResults(QList<SearchResult> searchResults)
{
    m_model->setSearchResults(std::move(searchResults));
}

void SearchResultsDockWidget::onSearchResultActivated(const QModelIndex& index)
{
    // The view uses the model directly, so a view row is a list index; the bounds test guards
    // at().
    if (!index.isValid() || index.row() >= m_model->searchResults().size())
        return;
    emit searchResultActivated(m_model->searchResults().at(index.row()).position);
}
