// The translation of local SQL into SQLite's dialect.
#include "FuzzInput.h"

#include "paradox/DbError.h"
#include "sql/SqlDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Maps the two table names the translation may meet to fixed SQLite names and field lists; any
    // other name throws DbError, which the caller takes as a refused statement.
    const auto resolve = [](const QString &name) {
        static const db::FieldList phase = {{QStringLiteral("Link_Phs"), db::FieldType::Long, 4},
                                            {QStringLiteral("Name"), db::FieldType::Alpha, 20}};
        static const db::FieldList items = {{QStringLiteral("Link_QuarvexPrd"), db::FieldType::Long, 4},
                                            {QStringLiteral("Link_Phs"), db::FieldType::Long, 4},
                                            {QStringLiteral("Qty"), db::FieldType::Number, 8},
                                            {QStringLiteral("Cost"), db::FieldType::Money, 8}};
        // Only the part before the first dot counts, lowered, so "Phase.db", "PHASE" and "phase"
        // all resolve to t1.
        const QString base = name.section(QLatin1Char('.'), 0, 0).toLower();
        if (base == QLatin1String("phase"))
            return db::ResolvedTable{QStringLiteral("t1"), phase};
        if (base == QLatin1String("qvex_prd"))
            return db::ResolvedTable{QStringLiteral("t2"), items};
        throw db::DbError(QStringLiteral("no table ") + name);
    };
    // The translated text is discarded; only a crash or an exception other than DbError counts as
    // a finding.
    try {
        db::translateSql(fuzzInputText(data, size), resolve);
    } catch (const db::DbError &) {
    }
    return 0;
}
