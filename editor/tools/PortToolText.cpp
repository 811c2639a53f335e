/*
 * Escapes text for HTML attributes and returns the current directory as a QDir.
 */
#include "editor/tools/PortToolText.h"

QString htmlAttributeEscaped(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

QDir portToolLogFolder()
{
    return QDir();
}
