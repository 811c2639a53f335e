#pragma once

#include <QString>
#include <QStringList>

// One recorded voice response (a WAV file) of the recorded-response analysis: its path, the text
// recognised in it, and the sort fields read from its name.
//
// The engine names voice recordings "<data file>_<subject>_<MMddyy>_<hhmmss>_<n>_<m>.wav". A name
// of that form gives seven sort fields: subject, year, month, day, time, n and m. Any other name
// leaves them empty; such files are listed after the recordings, by path.
struct RecordedResponse
{
    static constexpr int SortFieldCount = 7;

    QString filePath;
    QString result;
    QString sortFields[SortFieldCount];
    // The number of '_'-separated parts of the base name; -1 before parseFileName.
    int partCount = -1;

    // Splits the base name (up to the first '.') at '_', keeping empty parts, and fills the sort
    // fields when it has six parts.
    void parseFileName();
    bool followsConvention() const { return partCount == 6; }
};

// The listing order: recordings first, by their sort fields in order, then the other files; ties
// and the other files by path. A field compares as a whole number when both records hold one,
// numbers come before other texts, and other texts compare as text; so the order is a strict weak
// order for any names, and recordings with numeric fields sort by subject, date (year first), time
// and the two numbers.
bool recordLessThan(const RecordedResponse& a, const RecordedResponse& b);
