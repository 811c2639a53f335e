/*
 * Fills a combo box with Qt's named colours and stores each QColor under ColorRole, so that color
 * and setColor work on the stored value and not on the displayed text.
 */
#include "editor/shell/ARColorComboBox.h"

#include <QPixmap>

ARColorComboBox::ARColorComboBox(QWidget* parent) : QComboBox(parent)
{
    const QStringList names = QColor::colorNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        QString text = name;
        if (!text.isEmpty())
            text[0] = text.at(0).toUpper();
        insertItem(i, text);
        QPixmap swatch(iconSize());
        swatch.fill(QColor(name));
        setItemData(i, swatch, Qt::DecorationRole);
        setItemData(i, QColor(name), ColorRole);
    }
}

QColor ARColorComboBox::color() const
{
    const int index = currentIndex();
    if (index < 0)
        return QColor(Qt::black);
    const QVariant data = itemData(index, ColorRole);
    // canConvert also accepts strings, so the stored type must match exactly.
    if (!data.canConvert<QColor>() || data.metaType() != QMetaType::fromType<QColor>())
        return QColor();
    return data.value<QColor>();
}

void ARColorComboBox::setColor(const QColor& color)
{
    // Where names share a colour the first item wins, so cyan selects "Aqua"; an unlisted colour
    // leaves the selection unchanged.
    const int index = findData(color, ColorRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
}
