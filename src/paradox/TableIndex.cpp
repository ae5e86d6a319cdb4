/*
 * Keeps a table's secondary index definitions in a JSON file beside it and orders record numbers
 * by an index's key fields. Reading turns each object of the "indexes" array into an IndexDef; any
 * unreadable, malformed or unknown content fails with DbError naming the file. Writing produces
 * the same shape, or removes the file when there are no definitions. Option words map to flags
 * through one table used in both directions, and sortRows compares values field after field with
 * the index's case and direction.
 */
#include "paradox/TableIndex.h"

#include "paradox/DbError.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace db {

namespace {

// The index file is JSON:
// {"indexes": [{"name": "SG_3_NC_A", "fields": "REFERENCE", "options": ["caseInsensitive"]}]}
struct OptionWord {
    IndexOption option;
    QLatin1String word;
};
// Only these three flags have words. Primary is never written and a file cannot set it, so it
// appears only in what primaryIndex builds.
const OptionWord optionWords[] = {
    {IndexOption::Unique, QLatin1String("unique")},
    {IndexOption::Descending, QLatin1String("descending")},
    {IndexOption::CaseInsensitive, QLatin1String("caseInsensitive")},
};

[[noreturn]] void failFile(const QString &path, const QString &reason)
{
    throw DbError(QStringLiteral("Index file %1: %2").arg(path, reason));
}

IndexOptions optionsFromJson(const QString &path, const QJsonArray &words)
{
    IndexOptions options;
    for (const QJsonValue &value : words) {
        // Words match exactly and case-sensitively; a value that is not a string reads as an empty
        // word and fails as unknown.
        const auto known = std::find_if(std::begin(optionWords), std::end(optionWords),
                                        [&](const OptionWord &o) { return o.word == value.toString(); });
        if (known == std::end(optionWords))
            failFile(path, QStringLiteral("unknown index option \"%1\"").arg(value.toString()));
        options |= known->option;
    }
    return options;
}

QJsonArray optionsToJson(IndexOptions options)
{
    QJsonArray words;
    for (const OptionWord &o : optionWords)
        if (options.testFlag(o.option))
            words.append(o.word);
    return words;
}

IndexDef indexFromJson(const QString &path, const QJsonValue &value)
{
    // A value that is not an object gives an empty object, so it fails on the name check; a
    // missing "options" gives an empty array, so the index gets no options.
    const QJsonObject object = value.toObject();
    const IndexDef def{object.value(QLatin1String("name")).toString(), object.value(QLatin1String("fields")).toString(),
                       optionsFromJson(path, object.value(QLatin1String("options")).toArray())};
    if (def.name.isEmpty() || def.fields.isEmpty())
        failFile(path, QStringLiteral("an index without name or fields"));
    return def;
}

int compareValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (a.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), cs);
    const QPartialOrdering order = QVariant::compare(a, b);
    // An unordered result, as for values QVariant cannot compare, counts as equal, so the stable
    // sort leaves such records in their order.
    return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
}

} // namespace

std::optional<IndexDef> primaryIndex(const FieldList &fields, int keyFieldCount)
{
    if (keyFieldCount <= 0)
        return std::nullopt;
    QStringList names;
    for (int i = 0; i < keyFieldCount; ++i)
        names << fields.at(i).name;
    // For key fields Id and Line this gives fields "Id;Line"; keyFieldCount must not exceed the
    // number of fields, since fields.at is used.
    return IndexDef{QString(), names.join(QLatin1Char(';')), IndexOption::Primary | IndexOption::Unique};
}

IndexDefs readIndexFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        failFile(path, file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        failFile(path, error.errorString());
    const QJsonValue indexes = document.object().value(QLatin1String("indexes"));
    // A document whose top level is not an object reads as an empty object and fails here too.
    if (!indexes.isArray())
        failFile(path, QStringLiteral("no list of indexes"));
    IndexDefs defs;
    for (const QJsonValue &value : indexes.toArray())
        defs.append(indexFromJson(path, value));
    return defs;
}

void writeIndexFile(const QString &path, const IndexDefs &defs)
{
    if (defs.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            failFile(path, QStringLiteral("it cannot be removed"));
        return;
    }
    QJsonArray indexes;
    for (const IndexDef &def : defs)
        indexes.append(QJsonObject{{QLatin1String("name"), def.name},
                                   {QLatin1String("fields"), def.fields},
                                   {QLatin1String("options"), optionsToJson(def.options)}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{QLatin1String("indexes"), indexes}}).toJson();
    QString reason;
    // The bytes go through writeFileSafely, which reports failure through reason instead of
    // throwing.
    if (!writeFileSafely(path, bytes, reason))
        failFile(path, reason);
}

void sortRows(QVector<int> &rows, const QVector<QVector<QVariant>> &records, const QVector<int> &keyFields,
              IndexOptions options)
{
    const Qt::CaseSensitivity cs =
        options.testFlag(IndexOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int direction = options.testFlag(IndexOption::Descending) ? -1 : 1;
    std::stable_sort(rows.begin(), rows.end(), [&](int left, int right) {
        for (int field : keyFields) {
            const int order = compareValues(records.at(left).at(field), records.at(right).at(field), cs);
            if (order != 0)
                return order * direction < 0;
        }
        return false;
    });
}

} // namespace db
