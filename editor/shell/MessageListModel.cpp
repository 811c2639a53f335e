/*
 * Backs a message list view with a flat table that grows at the end: addRuntimeMessage() adds a
 * row and clear() drops them all, both with the notifications that views rely on. Lookups by index
 * go through message(), so data(), flags() and mimeData() share one bounds check and treat a null
 * as no row. The static text helpers serve both the cells and the dragged text.
 */
#include "editor/shell/MessageListModel.h"

#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <algorithm>

using arvella::RuntimeMessageKind;

MessageListModel::MessageListModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headers({QString(), tr("Element"), tr("Attribute"), tr("Message")}),
      m_errorPixmap(QStringLiteral(":/images/error.png")),
      m_warningPixmap(QStringLiteral(":/images/warning.png")),
      m_messagePixmap(QStringLiteral(":/images/message.png")),
      m_dataPixmap(QStringLiteral(":/images/data.png"))
{
    // The data icon does not count: it is no wider than the others.
    const int width = std::max({m_errorPixmap.width(), m_warningPixmap.width(), m_messagePixmap.width()});
    const int height = std::max({m_errorPixmap.height(), m_warningPixmap.height(), m_messagePixmap.height()});
    // Width and height are maximised separately: icons of 18x16, 16x16 and 16x20 give a cell of
    // 24x26.
    m_iconCellSize = QSize(width + 6, height + 6);
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children; answering the full count there would
    // make a tree view nest the list in itself.
    return parent.isValid() ? 0 : int(m_messages.size());
}

int MessageListModel::columnCount(const QModelIndex&) const
{
    return int(m_headers.size());
}

// The pointer goes into m_messages, so it holds only until the next append or clear.
const RuntimeMessage* MessageListModel::message(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_messages.size())
        return nullptr;
    return &m_messages.at(index.row());
}

QString MessageListModel::qualifiedElement(const RuntimeMessage& message)
{
    return message.element();
}

QString MessageListModel::messageText(const RuntimeMessage& message)
{
    // For a data notice text() is the path of the saved file, which mimeData() also turns into a
    // URL.
    if (message.kind() == RuntimeMessageKind::Data)
        return tr("The data were saved to %1. Double-click to open this file.").arg(message.text());
    return message.text();
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    const RuntimeMessage* message = this->message(index);
    if (!message)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case 1:
            return qualifiedElement(*message);
        case 2:
            // Lower case is for display only; mimeData() writes the attribute as it came.
            return message->attribute().toLower();
        case 3:
            return messageText(*message);
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (index.column() != 0)
            return QVariant();
        switch (message->kind()) {
        case RuntimeMessageKind::ScriptError:
        case RuntimeMessageKind::ExecutionError:
            return m_errorPixmap;
        case RuntimeMessageKind::ScriptWarning:
            return m_warningPixmap;
        case RuntimeMessageKind::Message:
            return m_messagePixmap;
        case RuntimeMessageKind::Data:
            return m_dataPixmap;
        default:
            return QVariant();
        }
    case Qt::SizeHintRole:
        return index.column() == 0 ? QVariant(m_iconCellSize) : QVariant();
    case RuntimeMessageRole:
        return QVariant::fromValue(*message);
    default:
        return QVariant();
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const
{
    if (!message(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

QStringList MessageListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain"),
            QStringLiteral("text/tab-separated-values")};
}

// A single data notice among the rows turns the whole drag into a file drag, and the gathered text
// is dropped. The caller owns the result; null means there is nothing to drag.
QMimeData* MessageListModel::mimeData(const QModelIndexList& indexes) const
{
    QSet<int> rowsDone;
    QList<QUrl> urls;
    QString text;
    for (const QModelIndex& index : indexes) {
        const RuntimeMessage* message = this->message(index);
        // A view passes one index per cell, so a selected row of four columns can come up four
        // times; rowsDone lets it through once.
        if (!message || rowsDone.contains(index.row()))
            continue;
        rowsDone.insert(index.row());
        if (message->kind() == RuntimeMessageKind::Data)
            urls.append(QUrl::fromLocalFile(message->text()));
        // All four values go into one arg() call, so a %1 inside a message is not taken for a
        // placeholder.
        text += QStringLiteral("%1\t%2\t%3\t%4\r\n")
                    .arg(QString::number(int(message->kind())), qualifiedElement(*message),
                         message->attribute(), messageText(*message));
    }
    if (!urls.isEmpty()) {
        auto* mimeData = new QMimeData;
        mimeData->setUrls(urls);
        return mimeData;
    }
    if (text.isEmpty())
        return nullptr;
    // Added after the emptiness test, which the header line would otherwise defeat.
    text.prepend(tr("Type\tElement\tAttribute\tMessage\r\n"));
    auto* mimeData = new QMimeData;
    mimeData->setText(text);
    mimeData->setData(QStringLiteral("text/tab-separated-values"), text.toUtf8());
    return mimeData;
}

void MessageListModel::clear()
{
    beginResetModel();
    m_messages.clear();
    endResetModel();
}

void MessageListModel::addRuntimeMessage(RuntimeMessage runtimeMessage)
{
    // The new row's number is the size before the append: with three messages it is 3.
    // beginInsertRows() must come before the list changes.
    const int row = int(m_messages.size());
    beginInsertRows(QModelIndex(), row, row);
    m_messages.append(std::move(runtimeMessage));
    endInsertRows();
}
