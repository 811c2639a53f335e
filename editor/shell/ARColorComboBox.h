#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down list of every colour Qt knows by name, each shown with a swatch; the item's colour is
// its data under ColorRole.
class ARColorComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    static constexpr int ColorRole = Qt::UserRole + 1;

    explicit ARColorComboBox(QWidget* parent = nullptr);

    // The current item's colour; black when no item is current, invalid when its data is no colour.
    QColor color() const;
    // Makes current the first item of exactly this colour; an unknown colour changes nothing.
    void setColor(const QColor& color);
};
