/*
 * Builds the scripts that read and replace a page's body, and unpacks the reader's answer. Text
 * travels inside a one-element array in both directions.
 */
#include "platform/webview/WebViewScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>

namespace arvella::platform {

QString jsonArgument(const QString& text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // These characters can stand only inside the JSON string, so the escapes decode to the same
    // text: </b> becomes <\/b>.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    json.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return json;
}

QString bodyHtmlScript()
{
    return QStringLiteral("(function() { return document && document.body ? [document.body.innerHTML] : null; })()");
}

QString setBodyHtmlScript(const QString& html)
{
    return QStringLiteral("(function(text) { if (!document || !document.body) return false; "
                          "document.body.innerHTML = text[0]; return true; })(%1)")
        .arg(jsonArgument(html));
}

bool bodyHtmlResult(const QVariant& result, QString& html)
{
    const QVariantList list = result.toList();
    // A null answer gives an empty list and leaves html untouched; an empty body gives one empty
    // string and succeeds.
    if (list.size() != 1 || !list.front().canConvert<QString>())
        return false;
    html = list.front().toString();
    return true;
}

} // namespace arvella::platform
