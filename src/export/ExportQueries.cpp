/*
 * Builds the SQL text of the export's grouping queries from two tables, tasks and materials, each
 * holding three levels. Each entry gives the query's name, the columns for the code and its name,
 * the two extra grouping keys and the joins from a cost line in qvex_cst.db to the table that
 * holds the code. groupingQuery assembles one statement line by line around an entry, and the
 * phase filter is built separately, as text over PhaseID. Every lookup goes through grouping(), so
 * a level outside the tables gives empty text or a null entry.
 */
#include "export/ExportQueries.h"

namespace {

struct Grouping {
    const char *name;
    const char *code;      // column that gives CODE
    const char *codeName;  // column that gives codeName
    const char *groupKeys; // the two grouping columns between phase description and id
    const char *joins;     // joins from the cost line to the code's table
};

// Levels 0 library, 1 category, 2 single item.
const Grouping taskGroupings[] = {
    {"qryLabLib", "L.Export", "L.Name", "L.Export, L.Name",
     "  JOIN  \"product.db\" AS P ON (P.Link_Prod = C.Link_Cost)\n"
     "  JOIN  \"prod_cat.db\" AS K ON (P.Link_cat = K.Link_cat)\n"
     "  JOIN  \"prod_lib.db\" AS L ON (K.Link_lib = L.Link_lib)"},
    {"qryLabCat", "K.Export", "K.Name", "K.Export, K.Name",
     "  JOIN  \"product.db\" AS P ON (P.Link_Prod = C.Link_Cost)\n"
     "  JOIN  \"prod_cat.db\" AS K ON (P.Link_cat = K.Link_cat)"},
    {"qryLabItem", "P.Export", "P.Desct", "P.Export, P.Desct",
     "  JOIN  \"product.db\" AS P ON (P.Link_Prod = C.Link_Cost)"},
};

// The levels are in the same order as the tasks' table. Materials join material.db where tasks
// join product.db, and at the item level they take their code from SKU rather than Export.
const Grouping materialGroupings[] = {
    {"qryMatLib", "L.Export", "L.Name", "L.Export, L.Name",
     "  JOIN  \"material.db\" AS M ON (M.Link_Mat = C.Link_Cost)\n"
     "  JOIN  \"prod_cat.db\" AS K ON (M.Link_cat = K.Link_cat)\n"
     "  JOIN  \"prod_lib.db\" AS L ON (K.Link_lib = L.Link_lib)"},
    {"qryMatCat", "K.Export", "K.Name", "K.Export, K.Name",
     "  JOIN  \"material.db\" AS M ON (M.Link_Mat = C.Link_Cost)\n"
     "  JOIN  \"prod_cat.db\" AS K ON (M.Link_cat = K.Link_cat)"},
    {"qryMatItem", "M.SKU", "M.Desct", "M.SKU, M.Desct", "  JOIN  \"material.db\" AS M ON (M.Link_Mat = C.Link_Cost)"},
};

const Grouping *grouping(GroupKind kind, int level)
{
    // Both tables hold exactly three entries, so 0 to 2 is the only range it may index.
    if (level < 0 || level > 2)
        return nullptr;
    return kind == GroupKind::Tasks ? &taskGroupings[level] : &materialGroupings[level];
}

} // namespace

QStringList groupingQuery(GroupKind kind, int level)
{
    const Grouping *g = grouping(kind, level);
    if (!g)
        return {};
    const bool tasks = kind == GroupKind::Tasks;
    const QString code = QLatin1String(g->code), codeName = QLatin1String(g->codeName);
    QStringList lines;
    lines << QStringLiteral("SELECT")
          << QStringLiteral("  \"\" AS JOB, \"\" AS JOB_DESC, PH.Name AS PHASE, PH.Desct AS PHASE_DESC, ") + code +
                 QStringLiteral(" AS CODE, SUM(C.Qty) AS QTY, \"") + (tasks ? "A" : "M") +
                 QStringLiteral("\" AS TYPE, SUM(C.Cost) AS cost, ") + codeName +
                 QStringLiteral(" AS codeName, PH.Link_phs AS phaseID")
          << QStringLiteral("FROM") << QStringLiteral("  \"qvex_cst.db\" AS C");
    // The joins text holds one JOIN per line; splitting it on newlines makes each JOIN a statement
    // line of its own.
    lines << QString::fromLatin1(g->joins).split(QLatin1Char('\n'));
    // Every level reaches the phase through the cost line's qvex_prd.db row, whose Link_Phs names
    // the phase.
    lines << QStringLiteral("  JOIN  \"qvex_prd.db\" AS T ON (T.Link_QuarvexPrd = C.Link_QuarvexPrd)")
          << QStringLiteral("  JOIN  \"phase.db\" AS PH ON (T.Link_Phs = PH.Link_Phs)") << QStringLiteral("WHERE")
          << (tasks ? QStringLiteral(" (C.GrpType = \"L\")") : QStringLiteral(" (C.GrpType = \"C\")"))
          << QStringLiteral("GROUP BY")
          << QStringLiteral(" PH.Name, PH.Desct, ") + QLatin1String(g->groupKeys) + QStringLiteral(", PH.Link_phs")
          << QStringLiteral("ORDER BY") << QStringLiteral(" PH.Name, ") + QLatin1String(g->groupKeys);
    return lines;
}

QString groupingQueryName(GroupKind kind, int level)
{
    const Grouping *g = grouping(kind, level);
    return g ? QString::fromLatin1(g->name) : QString();
}

QString groupingWord(GroupKind kind, int level)
{
    // Unlike the queries, the words need no table entry: level 2 alone depends on the kind, and
    // any level other than 0, 1 and 2 gives "NA".
    switch (level) {
    case 0: return QStringLiteral("Library");
    case 1: return QStringLiteral("Category");
    case 2: return kind == GroupKind::Tasks ? QStringLiteral("Activity") : QStringLiteral("Material");
    default: return QStringLiteral("NA");
    }
}

// The ids go into the text as given and are joined by OR, so a row matches when its PhaseID equals
// any of them; a single id gives one bracketed term without OR.
QString buildPhaseFilter(const QStringList &phaseIds)
{
    QString filter;
    for (const QString &id : phaseIds) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" OR ");
        filter += QStringLiteral("(PhaseID=") + id + QLatin1Char(')');
    }
    return filter;
}
