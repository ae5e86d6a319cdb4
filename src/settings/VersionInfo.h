#pragma once

// The program's own version information, as the about box and the splash
// panel read it: the string values of the version resource and the program
// file's date.

#include <QDateTime>
#include <QString>

class TVersionInfo {
public:
    // The string value of a key ("ProductName", "FileVersion", "FileDescription",
    // "LegalCopyright", "Comments", ...); empty for an unknown key.
    static QString value(const QString &key);
    // Last modification of the running program file; invalid when it cannot be read.
    static QDateTime programFileDate();
    // The program file's date as the default date-time text (time left out at midnight).
    static QString programFileDateText();
};

// ProductName + ": " + FileVersion + " (" + the program file's date and time + ")".
QString getProductInfo();
