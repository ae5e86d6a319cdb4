/*
 * Tests ClientFilter, which parses a text expression against a FieldList and then accepts or
 * rejects each QVector<QVariant> record. Expressions compare fields with values or with other
 * fields through =, <>, <, >, <= and >=, joined by AND, OR, NOT and parentheses. Syntax faults and
 * values that do not fit a field throw DbError, quoting the expression and naming the fault.
 * Further tests bound the nesting depth, check that very long flat chains work, and check that the
 * set and index shortcuts for equality chains accept exactly what plain evaluation accepts.
 */
#include "sql/ClientFilter.h"
#include "paradox/DbError.h"

#include <QDate>

#include <cmath>

#include <gtest/gtest.h>

using namespace db;

namespace {

// One field each of a whole number, text, a real number and a date, so the cases reach each kind
// of comparison.
const FieldList fields = {
    {"PhaseID", FieldType::Long, 4},
    {"Name", FieldType::Alpha, 20},
    {"Qty", FieldType::Number, 8},
    {"Made", FieldType::Date, 4},
};

const QVector<QVariant> row12 = {12, QStringLiteral("Walls"), 2.5, QDate(2024, 5, 1)};
const QVector<QVariant> row15 = {15, QStringLiteral("Roof"), 0.0, QDate(2023, 1, 9)};
// All nulls. Only the empty filter and the NOT cases accept it, so a comparison with a null field
// is false and NOT turns that into true.
const QVector<QVariant> blankRow = {QVariant(), QVariant(), QVariant(), QVariant()};

struct Case {
    const char *expression;
    bool row12, row15, blank;
};

} // namespace

TEST(ClientFilter, EvaluatesExpressions)
{
    // Field names match regardless of case but text values do not ('roof' misses Roof). Both quote
    // styles work and a value may come first. Dates compare with ISO text. NOT binds tighter than
    // OR: row12 fails "not PhaseID=12" but passes Name='Walls'. PhaseID=Qty fails for both rows
    // (12 against 2.5, 15 against 0).
    const Case cases[] = {
        {"", true, true, true},
        {"   ", true, true, true},
        {"(PhaseID=12) OR (PhaseID=15)", true, true, false},
        {"phaseid=15", false, true, false},
        {"PhaseID <> 12", false, true, false},
        {"PhaseID>12 AND Qty<1", false, true, false},
        {"PhaseID>=12 and Qty<=2.5", true, true, false},
        {"NOT (PhaseID=12)", false, true, true},
        {"not PhaseID=12 or Name='Walls'", true, true, true},
        {"Name = \"Roof\"", false, true, false},
        {"Name = 'roof'", false, false, false},
        {"Name < 'S'", false, true, false},
        {"12 = PhaseID", true, false, false},
        {"Qty > -1", true, true, false},
        {"Made > '2024-01-01'", true, false, false},
        {"(PhaseID=12 OR PhaseID=15) AND (Name='Roof')", false, true, false},
        {"PhaseID=Qty", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        const ClientFilter filter = ClientFilter::parse(QString::fromUtf8(c.expression), fields);
        EXPECT_EQ(filter.accepts(row12), c.row12);
        EXPECT_EQ(filter.accepts(row15), c.row15);
        EXPECT_EQ(filter.accepts(blankRow), c.blank);
    }
    EXPECT_TRUE(ClientFilter::parse("", fields).isEmpty());
    EXPECT_FALSE(ClientFilter::parse("PhaseID=1", fields).isEmpty());
}

TEST(ClientFilter, BadExpressionsNameTheFault)
{
    // Positions count from 1: in "PhaseID 12" the value starts at position 9, and in "(PhaseID=12"
    // the missing ")" is at 12, just past the end.
    const struct {
        const char *expression;
        const char *mentions;
    } cases[] = {
        {"Phase=12", "unknown field \"Phase\""},
        {"(PhaseID=12", "\")\" expected at position 12"},
        {"PhaseID 12", "comparison operator expected at position 9"},
        {"PhaseID=12 PhaseID=15", "unexpected \"PhaseID\" at position 12"},
        {"Name='Walls", "unterminated text"},
        {"PhaseID='abc'", "value \"abc\" does not fit field \"PhaseID\""},
        {"Made='yesterday'", "does not fit field \"Made\" of type date"},
        {"PhaseID=#1", "unexpected character \"#\" at position 9"},
        {"PhaseID=", "field name or value expected at position 9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            ClientFilter::parse(QString::fromUtf8(c.expression), fields);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expression))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << e.what();
        }
    }
}

TEST(ClientFilter, NestingIsLimitedWithAnError)
{
    // Exactly MaxNesting parentheses or NOTs still parse; the failing expressions below go one
    // level further.
    const QString at = QString("(").repeated(ClientFilter::MaxNesting) + "PhaseID=12" +
                       QString(")").repeated(ClientFilter::MaxNesting);
    EXPECT_TRUE(ClientFilter::parse(at, fields).accepts(row12));
    const QString notAt = QString("NOT ").repeated(ClientFilter::MaxNesting) + "PhaseID=15";
    EXPECT_TRUE(ClientFilter::parse(notAt, fields).accepts(row15)); // an even count of NOTs

    // Far past the stack's reach when every level recursed.
    const QString deep = QString("(").repeated(20000) + "PhaseID=12" + QString(")").repeated(20000);
    const QString deepNot = QString("NOT ").repeated(20000) + "PhaseID=12";
    // Two expressions far past the limit and two just one level past it; each message opens with
    // the expression's first 20 characters and stays under 300 characters.
    for (const QString &expression : {deep, deepNot, "(" + at + ")", "NOT " + notAt}) {
        try {
            ClientFilter::parse(expression, fields);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith("Filter \"" + expression.left(20))) << e.what();
            EXPECT_TRUE(e.message().contains("nested deeper than 200 levels")) << e.what();
            EXPECT_LT(e.message().size(), 300) << "the message quotes a long expression cut short";
        }
    }
}

TEST(ClientFilter, LongChainsOfTermsStayFlat)
{
    // 200,000 terms: evaluating and freeing a chain built as nested pairs would overflow the stack.
    QStringList terms;
    for (int i = 0; i < 200000; ++i)
        terms << QStringLiteral("PhaseID=%1").arg(100 + i);
    // Only the final term matches row15, which forces the whole chain to be evaluated before
    // acceptance.
    const ClientFilter anyOf = ClientFilter::parse(terms.join(" OR ") + " OR PhaseID=15", fields);
    EXPECT_FALSE(anyOf.accepts(row12));
    EXPECT_TRUE(anyOf.accepts(row15));
    const ClientFilter allOf =
        ClientFilter::parse(QStringList(200000, "PhaseID>0").join(" AND ") + " AND Qty>1", fields);
    EXPECT_TRUE(allOf.accepts(row12));
    EXPECT_FALSE(allOf.accepts(row15));
}

// A chain of equalities of one field with numbers (or one such equality) is answered from
// a set, and over many records from an index of the field's values; both must accept
// exactly the rows the same chain accepts when evaluated term by term (here behind a
// double NOT, which neither takes).
TEST(ClientFilter, AnEqualityChainAsASetAcceptsWhatTheChainAccepts)
{
    // The chains mix cases a set can serve with ones it may not, such as text fields and two
    // fields in one chain. The index check below runs only when numberSetField reports a field.
    const char *chains[] = {
        "(PhaseID=12) OR (PhaseID=15)",
        "PhaseID=0 OR PhaseID=-1 OR PhaseID=1 OR PhaseID=99999999999999999999",
        "(Qty=2.5) OR (Qty=0) OR (Qty=-0)",
        "(12=PhaseID) OR (PhaseID=7)",
        "(Name=12) OR (Name=15)",
        "(PhaseID=12) OR (Qty=0)",
        "PhaseID=12",
        "0=Qty",
        "Name=12",
    };
    const double nan = std::nan("");
    QVector<QVector<QVariant>> rows = {row12, row15, blankRow};
    // Each extra row puts the same value in every field: numbers, bools, NaN, a huge value,
    // numeric and plain text, a date and null. This checks that the set compares as the chain
    // does.
    for (const QVariant &value :
         {QVariant(12), QVariant(12.0), QVariant(-0.0), QVariant(0), QVariant(true), QVariant(false),
          QVariant(qlonglong(15)), QVariant(1e300), QVariant(nan), QVariant(QStringLiteral("12")),
          QVariant(QStringLiteral("12.0")), QVariant(QStringLiteral("abc")), QVariant(QDate(2024, 5, 1)), QVariant()})
        rows.append({value, value, value, value});
    for (const char *chain : chains) {
        SCOPED_TRACE(chain);
        const QString text = QString::fromUtf8(chain);
        const ClientFilter set = ClientFilter::parse(text, fields);
        const ClientFilter termByTerm = ClientFilter::parse("NOT (NOT (" + text + "))", fields);
        QVector<int> accepted;
        for (int r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(set.accepts(rows[r]), termByTerm.accepts(rows[r])) << "row " << r;
            if (termByTerm.accepts(rows[r]))
                accepted << r;
        }
        // acceptedRows returns the indexes of accepted rows in order, matching the row-by-row
        // answers collected above.
        EXPECT_EQ(set.acceptedRows(rows), accepted);
        if (set.numberSetField() >= 0) {
            const ClientFilter::NumberIndex index(rows, set.numberSetField());
            EXPECT_EQ(set.acceptedRows(rows, &index), accepted);
        }
    }
    // A double NOT reports no set field, which is why termByTerm stands for plain evaluation.
    EXPECT_EQ(ClientFilter::parse("NOT (NOT (PhaseID=12))", fields).numberSetField(), -1);
}
