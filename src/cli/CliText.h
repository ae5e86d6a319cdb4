#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// How the commands print values on their tab-separated lines.

// The fields joined by tabs, one line's worth: a tab, a line break or a backslash inside a
// value is written as \t, \n, \r or \\, so that each line stays one record of as many fields.
QString tabSeparatedLine(const QStringList &fields);

// ISO 8601 with the zone ("2024-01-15T10:30:00+01:00", "...Z" for UTC); empty when invalid.
QString isoTime(const QDateTime &when);
