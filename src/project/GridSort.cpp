/*
 * Rules of the sortable grid that need no widget. sortedSql cuts the statement into tokens, finds
 * the first ORDER BY, lets removeKey drop an earlier key for the field and inserts the new key
 * right after BY. sortIndexName builds an index name from field numbers and options, and
 * findUsableIndex picks among the existing definitions. fillFullWidth stretches one column through
 * stretchedWidth. That function keeps, in the caller's FillState, the column last stretched and
 * its earlier width, so each call depends on the one before.
 */
#include "project/GridSort.h"

#include <algorithm>

namespace {

using Tokens = QStringList;

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Each word becomes the word and one blank, each comma ", "; blanks between them vanish.
Tokens tokenize(const QStringList &lines)
{
    Tokens tokens;
    for (const QString &line : lines) {
        int i = 0;
        while (i < line.size()) {
            if (line[i].isSpace()) {
                ++i;
            } else if (line[i] == QLatin1Char(',')) {
                tokens << QStringLiteral(", ");
                ++i;
            } else {
                const int start = i;
                while (i < line.size() && !line[i].isSpace() && line[i] != QLatin1Char(','))
                    ++i;
                tokens << line.mid(start, i - start) + QLatin1Char(' ');
            }
        }
    }
    return tokens;
}

int findOrderBy(const Tokens &tokens)
{
    for (int i = 0; i + 1 < tokens.size(); ++i)
        if (sameText(tokens[i], QStringLiteral("ORDER ")) && sameText(tokens[i + 1], QStringLiteral("BY ")))
            return i;
    return -1;
}

bool isDirection(const QString &token)
{
    static const QStringList words{QStringLiteral("ASC "), QStringLiteral("DESC "), QStringLiteral("ASCENDING "),
                                   QStringLiteral("DESCENDING ")};
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return sameText(token, w); });
}

const QString comma = QStringLiteral(", ");

// Reads the sort keys from `from` on (key, optional direction, comma, key, ...) and removes
// each occurrence of the key with its direction and one comma: the one before it, which
// also ends the reading, else the one after it.
void removeKey(Tokens &tokens, int from, const QString &key)
{
    const QString plain = key + QLatin1Char(' ');
    // A key that ends the statement carries its semicolon in the same token.
    const QString last = key + QStringLiteral("; ");
    int pos = from;
    int commaBefore = -1;
    while (pos < tokens.size()) {
        const int keyPos = pos++;
        if (pos < tokens.size() && isDirection(tokens[pos]))
            ++pos;
        const bool clicked = sameText(tokens[keyPos], plain) || sameText(tokens[keyPos], last);
        if (clicked && commaBefore >= 0) {
            tokens.erase(tokens.begin() + commaBefore, tokens.begin() + pos);
            return;
        }
        if (clicked) {
            const bool commaAfter = pos < tokens.size() && tokens[pos] == comma;
            tokens.erase(tokens.begin() + keyPos, tokens.begin() + pos + (commaAfter ? 1 : 0));
            if (!commaAfter)
                return;
            pos = keyPos;
            continue;
        }
        if (pos >= tokens.size() || tokens[pos] != comma)
            return;
        commaBefore = pos++;
    }
}

int fieldNumber(const QString &name, const db::FieldList &fields)
{
    for (int i = 0; i < fields.size(); ++i)
        if (sameText(fields[i].name, name))
            return i + 1;
    return 0;
}

bool sameFields(const QString &have, const QString &want)
{
    // Also true when have lists want as its first field, as "Name;City" does for "Name".
    return sameText(have, want) || have.startsWith(want + QLatin1Char(';'), Qt::CaseInsensitive);
}

// The width of the stretched column: A, with its natural width kept as the floor.
int stretchedWidth(const QString &field, int present, int available, FillState &state)
{
    // For a column other than the one last stretched, its own width is saved and it gets all the
    // space, with no floor.
    if (!state.columnName.isEmpty() && state.columnName != field) {
        state.columnName = field;
        state.columnWidth = present;
        return available;
    }
    state.columnName = field;
    // The first stretch of a column saves its width. For example, present 80 and available 200
    // return 200, and a later call with available 50 returns 80.
    if (available < state.columnWidth)
        return state.columnWidth;
    if (state.columnWidth == 0)
        state.columnWidth = present;
    return available;
}

} // namespace

bool isSortableType(db::FieldType type)
{
    using db::FieldType;
    return type != FieldType::BCD && type != FieldType::Memo && type != FieldType::Blob && type != FieldType::Graphic;
}

QString sortedSql(const QStringList &sqlLines, const QString &fieldName, bool ascending)
{
    const QString upper = fieldName.toUpper();
    const QString key = upper + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    Tokens tokens = tokenize(sqlLines);
    const int orderBy = findOrderBy(tokens);
    if (orderBy < 0) {
        tokens << QStringLiteral("ORDER BY ") << key;
    } else {
        removeKey(tokens, orderBy + 2, upper);
        // "... ORDER BY b DESC, c" with b ascending gives "... ORDER BY B ASC, c "; the new key is
        // followed by ", " only when keys are left after it.
        const bool keysLeft = orderBy + 2 < tokens.size();
        tokens.insert(orderBy + 2, key + (keysLeft ? comma : QStringLiteral(" ")));
    }
    return tokens.join(QString());
}

QString sortIndexName(const QString &fields, const db::FieldList &tableFields, db::IndexOptions options, bool linked)
{
    QString name = QStringLiteral("SG");
    for (const QString &field : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const int number = fieldNumber(field.trimmed(), tableFields))
            name += QStringLiteral("_%1").arg(number);
    name += options.testFlag(db::IndexOption::CaseInsensitive) ? QStringLiteral("_NC") : QStringLiteral("_C");
    name += options.testFlag(db::IndexOption::Descending) ? QStringLiteral("_D") : QStringLiteral("_A");
    return name.left(linked ? 25 : 10);
}

UsableIndex findUsableIndex(const QString &name, const QString &fields, db::IndexOptions options,
                            const db::IndexDefs &defs)
{
    using db::IndexOption;
    UsableIndex found;
    for (const db::IndexDef &def : defs) {
        // The walk stops at the first usable definition, so a definition called name that comes
        // later is not reported.
        if (sameText(def.name, name))
            found.named = def;
        const bool unwanted =
            (def.options.testFlag(IndexOption::Descending) && !options.testFlag(IndexOption::Descending)) ||
            (def.options.testFlag(IndexOption::CaseInsensitive) && !options.testFlag(IndexOption::CaseInsensitive));
        // (def.options & options) == options asks for every wanted option, and unwanted rules out
        // descending or case-insensitive definitions that were not asked for.
        if (sameFields(def.fields, fields) && (def.options & options) == options && !unwanted) {
            found.usable = def;
            break;
        }
    }
    return found;
}

QVector<int> fillFullWidth(const FillLayout &layout, FillState &state)
{
    QVector<int> widths = layout.widths;
    const int count = int(widths.size());
    const int v = layout.fullyVisible;
    const int line = layout.colLines ? 1 : 0;
    if (count == 0 || v < 1)
        return widths;
    // The grid columns in front of the last fully visible one.
    int sum = layout.indicator ? layout.indicatorWidth + line : 0;
    for (int column = 0; column < v - 1; ++column) {
        // A column that was stretched before and now stands in front gets back its saved width.
        if (state.columnWidth != 0 && layout.fields.value(column) == state.columnName)
            widths[column] = state.columnWidth;
        sum += widths[column] + line;
    }
    // When every data column is fully visible, the last one fills what is left. With gridWidth
    // 400, no indicator, no lines, no scroll bar and widths 100 and 80, it gets 400 - 100 - 11 =
    // 289.
    if (count == v) {
        const int available = layout.gridWidth - sum - (layout.scrollBarShown ? 25 : 11);
        widths[v - 1] = stretchedWidth(layout.fields.value(v - 1), widths[v - 1], available, state);
    } else if (!layout.indicator && count == v + 1) {
        sum += widths[v - 1] + line;
        const int available = layout.gridWidth - sum - (layout.scrollBarShown ? 21 : 6);
        widths[v] = stretchedWidth(layout.fields.value(v), widths[v], available, state);
    }
    return widths;
}

QPoint sortArrowPosition(const QRect &cell, const QSize &image)
{
    const int right = cell.x() + cell.width();
    const int bottom = cell.y() + cell.height();
    // A cell at (10, 20) sized 100 by 30 with an 8 by 6 image gives x = 110 - 8 - 4 = 98 and y =
    // (20 + 50 - 6) / 2 = 32.
    return QPoint(right - image.width() - 4, (cell.y() + bottom - image.height()) / 2);
}
