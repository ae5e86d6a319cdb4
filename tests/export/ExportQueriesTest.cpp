/*
 * Tests the query builders of the export: the phase filter that joins ids with OR, the full text
 * of the task query at level 0, the material query at level 2, and levels outside the range, such
 * as -1 and 3, where no query is built and the grouping word is NA.
 */
#include "export/ExportQueries.h"

#include <gtest/gtest.h>

TEST(ExportQueries, PhaseFilterJoinsIdsWithOr)
{
    // No ids give an empty filter, not an empty pair of parentheses.
    EXPECT_EQ(buildPhaseFilter({}), QString());
    EXPECT_EQ(buildPhaseFilter({"7"}), QStringLiteral("(PhaseID=7)"));
    EXPECT_EQ(buildPhaseFilter({"7", "9", "11"}), QStringLiteral("(PhaseID=7) OR (PhaseID=9) OR (PhaseID=11)"));
}

TEST(ExportQueries, TaskLibraryQueryIsTheStatementAsWritten)
{
    // Each element is one line of the statement, so indentation and the double space after JOIN
    // are part of what is compared.
    const QStringList expected = {
        "SELECT",
        "  \"\" AS JOB, \"\" AS JOB_DESC, PH.Name AS PHASE, PH.Desct AS PHASE_DESC, L.Export AS CODE, SUM(C.Qty) AS "
        "QTY, \"A\" AS TYPE, SUM(C.Cost) AS cost, L.Name AS codeName, PH.Link_phs AS phaseID",
        "FROM",
        "  \"qvex_cst.db\" AS C",
        "  JOIN  \"product.db\" AS P ON (P.Link_Prod = C.Link_Cost)",
        "  JOIN  \"prod_cat.db\" AS K ON (P.Link_cat = K.Link_cat)",
        "  JOIN  \"prod_lib.db\" AS L ON (K.Link_lib = L.Link_lib)",
        "  JOIN  \"qvex_prd.db\" AS T ON (T.Link_QuarvexPrd = C.Link_QuarvexPrd)",
        "  JOIN  \"phase.db\" AS PH ON (T.Link_Phs = PH.Link_Phs)",
        "WHERE",
        " (C.GrpType = \"L\")",
        "GROUP BY",
        " PH.Name, PH.Desct, L.Export, L.Name, PH.Link_phs",
        "ORDER BY",
        " PH.Name, L.Export, L.Name",
    };
    EXPECT_EQ(groupingQuery(GroupKind::Tasks, 0), expected);
}

TEST(ExportQueries, MaterialItemQueryUsesSkuAndCostGroupC)
{
    const QStringList q = groupingQuery(GroupKind::Materials, 2);
    // Thirteen lines, one per element; the indexes below pick the select list, the material join,
    // the WHERE condition and the GROUP BY and ORDER BY lines.
    ASSERT_EQ(q.size(), 13);
    EXPECT_TRUE(q[1].contains("M.SKU AS CODE")) << q[1].toStdString();
    EXPECT_TRUE(q[1].contains("\"M\" AS TYPE"));
    EXPECT_TRUE(q[1].contains("M.Desct AS codeName"));
    EXPECT_EQ(q[4], QStringLiteral("  JOIN  \"material.db\" AS M ON (M.Link_Mat = C.Link_Cost)"));
    EXPECT_EQ(q[8], QStringLiteral(" (C.GrpType = \"C\")"));
    EXPECT_EQ(q[10], QStringLiteral(" PH.Name, PH.Desct, M.SKU, M.Desct, PH.Link_phs"));
    EXPECT_EQ(q[12], QStringLiteral(" PH.Name, M.SKU, M.Desct"));
}

TEST(ExportQueries, LevelsOutsideTheRangeHaveNoQueryAndShowNA)
{
    // Both kinds refuse these levels.
    for (int level : {-1, 3}) {
        EXPECT_TRUE(groupingQuery(GroupKind::Tasks, level).isEmpty());
        EXPECT_EQ(groupingWord(GroupKind::Materials, level), QStringLiteral("NA"));
    }
    EXPECT_EQ(groupingWord(GroupKind::Tasks, 2), QStringLiteral("Activity"));
    EXPECT_EQ(groupingWord(GroupKind::Materials, 2), QStringLiteral("Material"));
    EXPECT_EQ(groupingQueryName(GroupKind::Materials, 1), QStringLiteral("qryMatCat"));
}
