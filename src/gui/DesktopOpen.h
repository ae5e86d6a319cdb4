#pragma once

// Files and folders opened with the desktop's program for them.

#include <QString>

// Opens the file or folder with the program the desktop has for it; when none can be started
// the user is told why (Ui) and false comes back.
bool openWithDesktop(const QString &path);
