/*
 * Presents a list of hits to a view as a one-column, one-level table, where row n is entry n of
 * the list.
 */
#include "editor/shell/SearchResultsModel.h"

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractItemModel(parent)
{
}

QModelIndex SearchResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    // Hits have no children, so an index below another one is invalid; rowCount() and
    // columnCount() answer 0 there to match.
    if (parent.isValid())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex SearchResultsModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_searchResults.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0
        || index.row() >= m_searchResults.size() || role != Qt::DisplayRole)
        return QVariant();
    return m_searchResults.at(index.row()).text;
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Text");
    return QAbstractItemModel::headerData(section, orientation, role);
}

void SearchResultsModel::setSearchResults(SearchResultList searchResults)
{
    // The list must change between the two reset calls, so that views drop their old indexes and
    // read the row count again.
    beginResetModel();
    m_searchResults = std::move(searchResults);
    endResetModel();
}
