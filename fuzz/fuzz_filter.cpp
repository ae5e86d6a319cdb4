// The client filter parser and its evaluation.
#include "FuzzInput.h"

#include "paradox/DbError.h"
#include "sql/ClientFilter.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fields cover the long, alpha, number, date and logical types, so a parsed filter can
    // meet every kind of column value.
    static const db::FieldList fields = {{QStringLiteral("Link_Phs"), db::FieldType::Long, 4},
                                         {QStringLiteral("Name"), db::FieldType::Alpha, 20},
                                         {QStringLiteral("Qty"), db::FieldType::Number, 8},
                                         {QStringLiteral("Made"), db::FieldType::Date, 4},
                                         {QStringLiteral("Done"), db::FieldType::Logical, 1}};
    // One row holds a value in every field and one holds only nulls, so every comparison is also
    // tried against missing values.
    static const QVector<QVector<QVariant>> rows = {
        {12, QStringLiteral("Walls"), 2.5, QDate(2024, 5, 1), true},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    // A DbError from parse or accepts is an expected refusal; anything else escaping, or a crash,
    // is the finding.
    try {
        const db::ClientFilter filter = db::ClientFilter::parse(fuzzInputText(data, size), fields);
        for (const auto &row : rows)
            filter.accepts(row);
    } catch (const db::DbError &) {
    }
    return 0;
}
