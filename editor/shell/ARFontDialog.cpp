/*
 * Extends Qt's font dialog by looking through its finished widgets for the effects and sample
 * groups. The colour row goes into the first, and each change of its current item recolours the
 * text of the second. When a group is not found its pointer stays null, and the methods that use
 * it do without it.
 */
#include "editor/shell/ARFontDialog.h"

#include "editor/shell/ARColorComboBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>

ARFontDialog::ARFontDialog(QWidget* parent) : QFontDialog(parent)
{
    // The native dialog would have no Qt child widgets to search or to add the colour row to.
    setOption(QFontDialog::DontUseNativeDialog);
    const QList<QGroupBox*> groups = findChildren<QGroupBox*>();
    for (QGroupBox* group : groups) {
        // The effects group holds the strike-out and underline boxes; the sample group its text.
        if (group->findChildren<QCheckBox*>().size() == 2 && !m_colorBox) {
            auto* label = new QLabel(tr("Color:"), group);
            m_colorBox = new ARColorComboBox(group);
            if (QLayout* layout = group->layout()) {
                layout->addWidget(label);
                layout->addWidget(m_colorBox);
            }
        } else if (group->findChildren<QLineEdit*>().size() == 1) {
            m_sampleEdit = group->findChild<QLineEdit*>();
        }
    }
    if (m_colorBox) {
        connect(m_colorBox, &QComboBox::currentIndexChanged, this,
                &ARFontDialog::updateSampleColor);
        m_colorBox->setColor(QColor(Qt::black));
    }
}

QColor ARFontDialog::fontColor() const
{
    return m_colorBox ? m_colorBox->color() : QColor(Qt::black);
}

void ARFontDialog::setFontColor(const QColor& color)
{
    if (m_colorBox)
        m_colorBox->setColor(color);
}

void ARFontDialog::updateSampleColor()
{
    const QColor color = m_colorBox ? m_colorBox->color() : QColor(Qt::black);
    if (!m_sampleEdit || !m_colorBox)
        return;
    // Changing a copy of the sample's own palette leaves its other colours as they are.
    QPalette palette = m_sampleEdit->palette();
    palette.setColor(QPalette::All, QPalette::Text, color);
    m_sampleEdit->setPalette(palette);
}

void ARFontDialog::closeEvent(QCloseEvent* event)
{
    // A screen missing from the list gives -1, the same value as before any close.
    m_screen = QGuiApplication::screens().indexOf(screen());
    QFontDialog::closeEvent(event);
}
