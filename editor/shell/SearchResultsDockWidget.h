#pragma once

#include "editor/documents/DocumentPosition.h"
#include "editor/documents/SearchResult.h"
#include "editor/shell/ARDockWidget.h"

#include <QModelIndex>

class SearchResultsModel;
class QTreeView;

// The search results panel: the hits of the last find-all in the current document; activating one
// hands its position on (searchResultActivated).
class SearchResultsDockWidget : public ARDockWidget
{
    Q_OBJECT

public:
    explicit SearchResultsDockWidget(QWidget* parent = nullptr);

    QTreeView* view() const { return m_view; }
    SearchResultsModel* model() const { return m_model; }

signals:
    void searchResultActivated(DocumentPosition position);

public slots:
    void clear();
    void setSearchResults(QList<SearchResult> searchResults);

private slots:
    void onSearchResultActivated(const QModelIndex& index);

private:
    QTreeView* m_view = nullptr;
    SearchResultsModel* m_model = nullptr;
};
