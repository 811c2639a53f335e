#pragma once

// Checks that an engine error report names a real place of our own source: the text's last
// "Line N, File F" must name a file below engine/ (F as reports spell it, "native\window\RunWindow")
// whose line N holds the call that made the report.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace arvella::testsupport {

struct ReportSite
{
    QString source;  // as the report names it
    int line = 0;
    QString code;    // that line of the source file, or empty when the file or line is missing
};

// The last "Line N, File F" of text (F runs to a blank, "." or the end).
inline ReportSite reportSiteOf(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(Line (\d+), File ([^\s.]+))"));
    ReportSite site;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        site.line = match.captured(1).toInt();
        site.source = match.captured(2);
    }
    if (site.source.isEmpty())
        return site;
    QString path = QStringLiteral(ARVELLA_SOURCE_DIR "/engine/") + site.source;
    path.replace(u'\\', u'/');
    QFile file(path + QStringLiteral(".cpp"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return site;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (site.line >= 1 && site.line <= lines.size())
        site.code = lines[site.line - 1];
    return site;
}

// True when text names source and a line of it that holds marker (by default the __LINE__ that
// every report site passes).
inline bool namesRealReportSite(const QString& text, const QString& source,
                                const QString& marker = QStringLiteral("__LINE__"))
{
    const ReportSite site = reportSiteOf(text);
    return site.source == source && site.code.contains(marker);
}

} // namespace arvella::testsupport
