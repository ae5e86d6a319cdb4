#pragma once

#include <QString>
#include <QStringList>

// The candidates a mistyped word was probably meant to be, nearest first: those a few letters
// away (case ignored), those that begin a few letters away from it, and those that hold it or
// that it holds. At most limit of them.
QStringList nearWords(const QString &word, const QStringList &candidates, int limit = 3);
