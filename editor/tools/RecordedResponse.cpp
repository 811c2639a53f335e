/*
 * Turns a recording's file name into sort fields and orders records by them. parseFileName has to
 * run on each record before sorting: until then partCount is -1, and recordLessThan ranks the
 * record with the files outside the naming convention.
 */
#include "editor/tools/RecordedResponse.h"

#include <QDebug>
#include <QFileInfo>

void RecordedResponse::parseFileName()
{
    const QString fileName = QFileInfo(filePath).fileName();
    const QString baseName = fileName.section(QLatin1Char('.'), 0, 0);
    const QStringList parts = baseName.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    partCount = int(parts.size());
    for (QString& field : sortFields)
        field.clear();
    if (!followsConvention()) {
        qDebug().noquote() << "Sample file: '" + filePath + "' does not follow expected convention!";
        return;
    }
    // Parts: data file, subject, MMddyy, hhmmss, and two numbers. The data file does not count.
    const QString& date = parts[2];
    // A date part of 123199 gives year 99, month 12 and day 31, stored in that order so that the
    // year weighs most.
    sortFields[0] = parts[1];
    sortFields[1] = date.right(2);
    sortFields[2] = date.left(2);
    sortFields[3] = date.mid(2, 2);
    sortFields[4] = parts[3];
    sortFields[5] = parts[4];
    sortFields[6] = parts[5];
}

namespace {

// <0, 0 or >0 as a sorts before, with or after b in one field.
int compareField(const QString& a, const QString& b)
{
    // As whole numbers 9 sorts before 10, and 007 ties with 7.
    bool aNumber = false;
    bool bNumber = false;
    const qlonglong aValue = a.toLongLong(&aNumber, 10);
    const qlonglong bValue = b.toLongLong(&bNumber, 10);
    if (aNumber && bNumber)
        return aValue < bValue ? -1 : (aValue > bValue ? 1 : 0);
    // Exactly one side is a number here, and it goes first.
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    return a.compare(b);
}

} // namespace

bool recordLessThan(const RecordedResponse& a, const RecordedResponse& b)
{
    // Past this test both records have sort fields or neither does.
    if (a.followsConvention() != b.followsConvention())
        return a.followsConvention();
    if (a.followsConvention()) {
        for (int i = 0; i < RecordedResponse::SortFieldCount; ++i) {
            const int order = compareField(a.sortFields[i], b.sortFields[i]);
            if (order != 0)
                return order < 0;
        }
    }
    return a.filePath < b.filePath;
}
