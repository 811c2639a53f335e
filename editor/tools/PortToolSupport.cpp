/*
 * Escapes text for HTML and appends a right-aligned button row to a dialog's layout.
 */
#include "editor/tools/PortToolSupport.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QString htmlAttributeEscaped(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped leaves the single quote alone; replacing it afterwards keeps the new entity's
    // ampersand from being escaped again.
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}


QPushButton* addCloseButtonRow(QDialog* dialog, QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QDialog::tr("Close"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(close);
    layout->addLayout(row);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return close;
}
