#pragma once

#include <QString>
#include <QStringList>

// The messages of a DEBUG.LOG, in order, without their times; none when it cannot be read.
QStringList debugLogMessages(const QString &path);
