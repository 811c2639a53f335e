/*
 * Declares a read-only, flat item model over a list of search hits, which the results panel fills
 * and also reads back by row.
 */
#pragma once

#include "editor/documents/SearchResult.h"

#include <QAbstractItemModel>

// The hits of the last find-all, one line of text each; every update replaces the whole list.
class SearchResultsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit SearchResultsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Refers to the model's own list, so what it shows changes with the next setSearchResults().
    const SearchResultList& searchResults() const { return m_searchResults; }

public slots:
    void setSearchResults(SearchResultList searchResults);

private:
    // Replace it through setSearchResults(), as attached views learn of a change from the reset
    // there.
    SearchResultList m_searchResults;
};
