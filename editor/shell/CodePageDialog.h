#pragma once

#include "engine/files/TextEncoding.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;

// Asks for the text encoding of a document that cannot be decoded by itself. Offers the encodings
// it is given (callers pass those that decode the whole document), one row each, shown by display
// name.
class CodePageDialog : public QDialog
{
    Q_OBJECT

public:
    CodePageDialog(const QList<arvella::TextEncoding>& encodings, QWidget* parent);

    // Replaces the question above the list (plain text).
    void setLabelText(const QString& text);
    // The row chosen; -1 when the list is empty.
    int currentIndex() const;
    // The encoding of the chosen row; false (a cancel) when the row is outside the list.
    bool selectedEncoding(arvella::TextEncoding& encoding) const;

private:
    QList<arvella::TextEncoding> m_encodings;
    QLabel* m_label = nullptr;
    QComboBox* m_comboBox = nullptr;
};
