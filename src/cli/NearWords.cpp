/*
 * Finds near matches for a mistyped word to offer as suggestions. editDistance is the Levenshtein
 * distance computed with one rolling row. nearWords scores each candidate against the whole word
 * and against a prefix of the same length, admits close or containing candidates, and stable-sorts
 * them by score.
 */
#include "cli/NearWords.h"

#include <QVector>

#include <algorithm>
#include <utility>

namespace {

// Letters to insert, remove or replace to turn a into b.
int editDistance(const QString &a, const QString &b)
{
    // One row of the distance table: row[j] is the distance from a's first i letters to b's first
    // j letters.
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's row[j-1], which the substitution case needs after
        // row[j-1] has been overwritten.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

QStringList nearWords(const QString &word, const QStringList &candidates, int limit)
{
    const QString wanted = word.toLower();
    // Distance allowed grows with length: "exprot" (6 letters) allows 2, and words under 6 letters
    // allow 1.
    const int allowed = std::max(1, int(wanted.size()) / 3);
    QVector<std::pair<int, QString>> near;
    for (const QString &candidate : candidates) {
        const QString lower = candidate.toLower();
        // Containment counts only for words of 3 or more letters, so a one-letter word does not
        // match everything that holds it.
        const bool contained = wanted.size() >= 3 && (lower.contains(wanted) || wanted.contains(lower));
        // a word may be the candidate's beginning, mistyped
        const int distance = std::min(editDistance(wanted, lower), editDistance(wanted, lower.left(wanted.size())));
        if (distance <= allowed || contained)
            near.append({contained ? std::min(distance, allowed) : distance, candidate});
    }
    // Stable, so candidates with equal scores keep their order in the list.
    std::stable_sort(near.begin(), near.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList words;
    for (int i = 0; i < near.size() && i < limit; ++i)
        words << near[i].second;
    return words;
}
