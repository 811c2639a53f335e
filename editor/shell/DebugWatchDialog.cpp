/*
 * Lists a script's properties in a table that can be filtered and sorted. The model copies names
 * and values as text when it is reset, the proxy filters and sorts those rows, and the view shows
 * the proxy. The dialog resets the model once while it is built, and after that the typed filter
 * changes only the proxy.
 */
#include "editor/shell/DebugWatchDialog.h"

#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

DebugWatchTableModel::DebugWatchTableModel(QObject* parent, arvella::Script* script)
    : QAbstractTableModel(parent), m_script(script)
{
    m_headers << tr("Property Name") << tr("Property Value");
}

int DebugWatchTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, and a cell has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DebugWatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DebugWatchTableModel::data(const QModelIndex& index, int role) const
{
    // Roles other than the displayed text get an invalid value, which leaves fonts, colours and
    // alignment to the view.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const QPair<QString, QString>& row = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return row.first;
    case 1:
        return row.second;
    default:
        return QVariant();
    }
}

QVariant DebugWatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

Qt::ItemFlags DebugWatchTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void DebugWatchTableModel::resetModel()
{
    // The begin and end calls must enclose the whole rebuild, since they tell the proxy and the
    // view to drop every index they hold into the old rows.
    beginResetModel();
    m_rows.clear();
    // The fallback is looked up at each reset, so a model made without a script follows whichever
    // one is current then. With no script at all the table ends up empty.
    arvella::Script* script = m_script != nullptr ? m_script : arvella::Script::current();
    if (script != nullptr) {
        for (arvella::Property* property : script->properties().properties()) {
            const arvella::PropertyBag* owner = property->owner();
            if (owner == nullptr || owner->isImplicit())
                continue;
            // Both entries are strings made now, so the rows hold no pointer to the property and
            // do not change when its value does.
            m_rows.append({property->qualifiedName(), property->toString()});
        }
    }
    endResetModel();
}

DebugWatchDialog::DebugWatchDialog(QWidget* parent, arvella::Script* script) : QDialog(parent)
{
    setObjectName(QStringLiteral("DebugWatchDialog"));
    setWindowTitle(tr("Debug Watch Window"));
    resize(564, 393);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(frame);
    auto* label = new QLabel(tr("Filter:"), frame);
    label->setObjectName(QStringLiteral("filterLabel"));
    m_filterEdit = new QLineEdit(frame);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    label->setBuddy(m_filterEdit);
    row->addWidget(label);
    row->addWidget(m_filterEdit);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(frame);
    layout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("watchTableView"));
    m_view->setMinimumSize(600, 400);
    layout->addWidget(m_view);

    m_model = new DebugWatchTableModel(this, script);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The filter looks at column 0, the names; text that occurs only in a value does not match.
    m_proxy->setFilterKeyColumn(0);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setDynamicSortFilter(true);

    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    // Enabling sorting alone lets header clicks sort; this call sets the starting order by name.
    m_view->sortByColumn(0, Qt::AscendingOrder);
    m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    // Filled once the proxy and the view are attached, so that the reset passes through both.
    m_model->resetModel();
    // The typed text is matched literally anywhere in the name, so a dot is just a dot, and an
    // empty filter shows every row.
    connect(m_filterEdit, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    // The size hint takes in the table's minimum of 600 by 400 and replaces the size set at the
    // start.
    resize(sizeHint());
}
