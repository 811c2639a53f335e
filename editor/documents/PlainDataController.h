#pragma once

#include "editor/documents/PlainTextController.h"

// The data document until the data editor takes its place: a read-only plain view of the table's
// text. Loading appends, so a merge puts the files one after the other; no data command applies.
class PlainDataController : public PlainTextController
{
    Q_OBJECT

public:
    explicit PlainDataController(QObject* parent = nullptr);

    int documentKind() const override { return DataDocument; }
    // Appends the table's text on a line of its own.
    void loadText(const QString& text) override;

public slots:
    // Kind 1: the stored row and the column of a cell.
    void goToPosition(DocumentPosition documentPosition) override;
};
