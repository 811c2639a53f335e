#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace arvella {
class Script;
}

// A snapshot of every script property of every live object of a script and its value as text,
// in the order of the script's property registry. Properties of implicit objects (elements that
// another element made for itself) and properties without an owner are left out.
class DebugWatchTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Reads the properties of script (the current script when null) at every reset.
    explicit DebugWatchTableModel(QObject* parent, arvella::Script* script = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    // Reads every property again; an owner that cannot give a value leaves its stored one and
    // reports its warning.
    void resetModel();

private:
    arvella::Script* m_script = nullptr;
    QStringList m_headers;
    QList<QPair<QString, QString>> m_rows;
};

// Shows the properties of a script that broke into the debugger, with a filter on the property
// names (any case) and sorting by either column. The values are those of the moment it opened.
class DebugWatchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DebugWatchDialog(QWidget* parent, arvella::Script* script = nullptr);

    QLineEdit* filterEdit() const { return m_filterEdit; }
    QTableView* watchTableView() const { return m_view; }

private:
    QLineEdit* m_filterEdit = nullptr;
    QTableView* m_view = nullptr;
    DebugWatchTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};
