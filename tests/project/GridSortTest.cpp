#include "project/GridSort.h"

#include <gtest/gtest.h>

using db::FieldType;
using db::IndexOption;
using db::IndexOptions;

namespace {

const QString catalogue = QStringLiteral("Select * from Projname where not(Projname.reservedlibrary =1) ");

} // namespace

TEST(SortedSql, WorkedExampleOnTheProjectList)
{
    struct Click {
        const char *field;
        bool ascending;
        const char *rest;
    };
    const Click clicks[] = {
        {"LongName", true, "ORDER BY LONGNAME ASC"},
        {"LongName", false, "ORDER BY LONGNAME DESC "},
        {"ShortName", true, "ORDER BY SHORTNAME ASC, LONGNAME DESC "},
        {"Modified", true, "ORDER BY MODIFIED ASC, SHORTNAME ASC , LONGNAME DESC "},
        {"ShortName", false, "ORDER BY SHORTNAME DESC, MODIFIED ASC , LONGNAME DESC "},
    };
    QString sql = QStringLiteral("Select * from Projname where not(Projname.reservedlibrary =1)");
    for (const Click &click : clicks) {
        sql = sortedSql({sql}, click.field, click.ascending);
        EXPECT_EQ(sql, catalogue + click.rest) << click.field;
    }
}

TEST(SortedSql, ExistingKeysAndLayout)
{
    struct Case {
        QStringList sql;
        const char *field;
        bool ascending;
        const char *expected;
    };
    const Case cases[] = {
        // the clicked key, first, loses its direction and the comma after it
        {{"select * from T order by longname Descending, ShortName asc"},
         "LongName",
         true,
         "select * from T order by LONGNAME ASC, ShortName asc "},
        // not first, with a trailing ";": the comma before it goes
        {{"select * from T order by ShortName, LongName;"},
         "LongName",
         false,
         "select * from T order by LONGNAME DESC, ShortName "},
        // the only key: no comma is left behind the new one
        {{"select * from T ORDER  BY longname"}, "LONGNAME", true, "select * from T ORDER BY LONGNAME ASC "},
        // the reading of keys ends at a word that is neither a direction nor a comma
        {{"select * from T order by a desc limit 5"}, "b", true, "select * from T order by B ASC, a desc limit 5 "},
        // a key only named like the column (a qualified name) stays
        {{"select * from T order by T.a"}, "a", true, "select * from T order by A ASC, T.a "},
        // several lines become one; commas stand as ", "
        {{"Select LongName,ShortName", "  from Projname", "where ReservedLibrary = 0"},
         "ShortName",
         true,
         "Select LongName , ShortName from Projname where ReservedLibrary = 0 ORDER BY SHORTNAME ASC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sortedSql(c.sql, c.field, c.ascending), c.expected) << c.sql.join('|').toStdString();
}

TEST(SortIndexName, FieldNumbersOptionsAndCut)
{
    db::FieldList fields;
    for (int i = 1; i <= 130; ++i)
        fields.append({QStringLiteral("F%1").arg(i), FieldType::Alpha, 10});
    const IndexOptions nc = IndexOption::CaseInsensitive;
    struct Case {
        const char *fields;
        IndexOptions options;
        bool linked;
        const char *name;
    };
    const Case cases[] = {
        {"F3", nc, false, "SG_3_NC_A"},
        {"f3", nc | IndexOption::Descending, false, "SG_3_NC_D"},
        {"F3", {}, false, "SG_3_C_A"},
        {"F123", nc, false, "SG_123_NC_"},
        {"Nothing", nc, false, "SG_NC_A"},
        {"F1;F2;F3", nc | IndexOption::Descending, true, "SG_1_2_3_NC_D"},
        {"F101;F102;F103;F104;F105", nc, true, "SG_101_102_103_104_105_NC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sortIndexName(c.fields, fields, c.options, c.linked), c.name) << c.fields;
}

TEST(FindUsableIndex, NamedAndUsableDefinitions)
{
    const IndexOptions nc = IndexOption::CaseInsensitive;
    const IndexOptions ncDesc = nc | IndexOption::Descending;
    const db::IndexDefs defs = {
        {"", "Link", IndexOption::Primary | IndexOption::Unique},
        {"SG_3_NC_A", "Name", {}},      // named, but case-sensitive
        {"ByNameDown", "Name", ncDesc}, // descending
        {"ByName", "NAME;Link", nc | IndexOption::Unique},
        {"Second", "Name", nc},
    };
    const UsableIndex asc = findUsableIndex("SG_3_NC_A", "Name", nc, defs);
    ASSERT_TRUE(asc.named);
    EXPECT_EQ(asc.named->name, "SG_3_NC_A");
    ASSERT_TRUE(asc.usable);
    EXPECT_EQ(asc.usable->name, "ByName"); // the first usable one, whatever its name

    const UsableIndex desc = findUsableIndex("SG_3_NC_D", "Name", ncDesc, defs);
    EXPECT_FALSE(desc.named);
    ASSERT_TRUE(desc.usable);
    EXPECT_EQ(desc.usable->name, "ByNameDown");

    // A case-sensitive order wants an index without the case-insensitive option.
    const UsableIndex caseSensitive = findUsableIndex("SG_3_C_A", "Name", {}, defs);
    ASSERT_TRUE(caseSensitive.usable);
    EXPECT_EQ(caseSensitive.usable->name, "SG_3_NC_A");

    // A field list that only begins like the wanted field is not the same field.
    EXPECT_FALSE(findUsableIndex("X", "Na", nc, defs).usable);
    EXPECT_FALSE(findUsableIndex("X", "Link", nc, defs).usable); // the primary index is case-sensitive
}

TEST(FillFullWidth, LastColumnTakesTheRestAndNeverShrinksBelowItsNaturalWidth)
{
    FillLayout layout;
    layout.gridWidth = 400;
    layout.indicator = true;
    layout.indicatorWidth = 12;
    layout.colLines = true;
    layout.fields = {"LongName", "ShortName", "Modified"};
    layout.widths = {100, 80, 60};
    layout.fullyVisible = 3;
    FillState state;
    // 400 - (12 + 1) - (100 + 1) - (80 + 1) - 11
    EXPECT_EQ(fillFullWidth(layout, state), (QVector<int>{100, 80, 194}));
    EXPECT_EQ(state.columnName, "Modified");
    EXPECT_EQ(state.columnWidth, 60);

    layout.widths = {100, 80, 194};
    layout.scrollBarShown = true;
    EXPECT_EQ(fillFullWidth(layout, state), (QVector<int>{100, 80, 180}));

    layout.widths = {100, 80, 180};
    layout.gridWidth = 250; // 250 - 195 - 25 = 30 < 60
    EXPECT_EQ(fillFullWidth(layout, state), (QVector<int>{100, 80, 60}));
    EXPECT_EQ(state.columnWidth, 60);
}

TEST(FillFullWidth, OtherColumnShapes)
{
    // Without the indicator and with one column cut off, that column takes the rest.
    FillLayout cut;
    cut.gridWidth = 300;
    cut.colLines = true;
    cut.fields = {"A", "B", "C"};
    cut.widths = {100, 150, 90};
    cut.fullyVisible = 2;
    FillState state;
    EXPECT_EQ(fillFullWidth(cut, state), (QVector<int>{100, 150, 42})); // 300 - 101 - 151 - 6
    EXPECT_EQ(state.columnName, "C");
    EXPECT_EQ(state.columnWidth, 90); // the natural width, the floor from now on
    cut.widths = {100, 150, 42};
    EXPECT_EQ(fillFullWidth(cut, state), (QVector<int>{100, 150, 90}));

    // A column stretched before that is no longer the last gets its natural width back.
    FillLayout moved;
    moved.gridWidth = 500;
    moved.fields = {"C", "D"};
    moved.widths = {300, 50};
    moved.fullyVisible = 2;
    FillState before{"C", 90};
    EXPECT_EQ(fillFullWidth(moved, before), (QVector<int>{90, 500 - 90 - 11}));
    EXPECT_EQ(before.columnName, "D");
    EXPECT_EQ(before.columnWidth, 50);

    // With the indicator and a column cut off nothing is stretched.
    FillLayout indicatorCut = cut;
    indicatorCut.indicator = true;
    indicatorCut.indicatorWidth = 20;
    FillState untouched;
    EXPECT_EQ(fillFullWidth(indicatorCut, untouched), cut.widths);
}

TEST(SortArrowPosition, FourPixelsLeftOfTheRightEdgeAndCentred)
{
    const QSize glyph(10, 9);
    EXPECT_EQ(sortArrowPosition(QRect(10, 0, 100, 20), glyph), QPoint(96, 5)); // (0 + 20 - 9) / 2
    EXPECT_EQ(sortArrowPosition(QRect(0, -4, 30, 4), glyph), QPoint(16, -6));  // -13 / 2 toward zero
}

TEST(IsSortableType, OnlyBcdMemoBlobAndGraphicRefuse)
{
    for (FieldType type : {FieldType::BCD, FieldType::Memo, FieldType::Blob, FieldType::Graphic})
        EXPECT_FALSE(isSortableType(type)) << db::fieldTypeName(type).toStdString();
    for (FieldType type : {FieldType::Alpha, FieldType::Long, FieldType::Money, FieldType::Timestamp,
                           FieldType::Logical, FieldType::Bytes, FieldType::AutoInc, FieldType::FmtMemo})
        EXPECT_TRUE(isSortableType(type)) << db::fieldTypeName(type).toStdString();
}
