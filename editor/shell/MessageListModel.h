#pragma once

#include "editor/documents/RuntimeMessage.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QStringList>

// The rows of the message list: one engine message each, in arrival order, with the kind's icon,
// the element, the attribute and the text. Rows drag out as tab-separated text, or as the files
// of the data notices among them.
class MessageListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // data() under this role gives the row's whole RuntimeMessage.
    static constexpr int RuntimeMessageRole = Qt::UserRole + 1;

    explicit MessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The message of a valid index whose row is in range; null otherwise.
    const RuntimeMessage* message(const QModelIndex& index) const;
    // The size of an icon cell: the largest message icon plus 6 each way.
    QSize iconCellSize() const { return m_iconCellSize; }
    // Empties the list (a model reset).
    void clear();

    // What the list shows for a message: its element ("type.name", the type alone, or "unknown")
    // and its text (a data notice's sentence for a data file).
    static QString qualifiedElement(const RuntimeMessage& message);
    static QString messageText(const RuntimeMessage& message);

public slots:
    void addRuntimeMessage(RuntimeMessage runtimeMessage);

private:
    QStringList m_headers;
    QList<RuntimeMessage> m_messages;
    QPixmap m_errorPixmap;
    QPixmap m_warningPixmap;
    QPixmap m_messagePixmap;
    QPixmap m_dataPixmap;
    QSize m_iconCellSize;
};
