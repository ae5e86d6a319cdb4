#include "export/ExportGrouping.h"

#include "db/CodePage.h"
#include "db/DbError.h"
#include "db/ParadoxFile.h"
#include "db/ParadoxValue.h"
#include "db/TableFiles.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

using db::FieldDef;
using db::FieldType;
using db::KeyIndex;
using db::SortText;
using Kind = db::TableColumns::Kind;
using Table = db::TableColumns;
using Column = db::TableColumns::Column;

namespace {

constexpr qint64 NullKey = db::TableColumns::NullKey;

// The columns each statement reads, by table.
const QHash<QString, QVector<Table::Want>> &tableColumns()
{
    static const QHash<QString, QVector<Table::Want>> columns = {
        {QStringLiteral("qvex_cst.db"),
         {{"Link_Cost", Kind::Key},
          {"Link_QuarvexPrd", Kind::Key},
          {"GrpType", Kind::Letter},
          {"Qty", Kind::Number},
          {"Cost", Kind::Number}}},
        {QStringLiteral("qvex_prd.db"), {{"Link_QuarvexPrd", Kind::Key}, {"Link_Phs", Kind::Key}}},
        {QStringLiteral("phase.db"), {{"Link_Phs", Kind::Key}, {"Name", Kind::Text}, {"Desct", Kind::Text}}},
        {QStringLiteral("product.db"),
         {{"Link_Prod", Kind::Key}, {"Link_cat", Kind::Key}, {"Export", Kind::Text}, {"Desct", Kind::Text}}},
        {QStringLiteral("material.db"),
         {{"Link_Mat", Kind::Key}, {"Link_cat", Kind::Key}, {"SKU", Kind::Text}, {"Desct", Kind::Text}}},
        {QStringLiteral("prod_cat.db"),
         {{"Link_cat", Kind::Key}, {"Link_lib", Kind::Key}, {"Export", Kind::Text}, {"Name", Kind::Text}}},
        {QStringLiteral("prod_lib.db"), {{"Link_lib", Kind::Key}, {"Export", Kind::Text}, {"Name", Kind::Text}}},
    };
    return columns;
}

// Distinct values of a few columns of a small table, each with a number.
template <class Value> class ValueSet {
public:
    int add(const Value &value)
    {
        const auto found = m_numbers.constFind(value);
        if (found != m_numbers.constEnd())
            return *found;
        m_numbers.insert(value, int(m_values.size()));
        m_values.append(value);
        return int(m_values.size()) - 1;
    }
    const Value &at(int number) const { return m_values[number]; }

private:
    QVector<Value> m_values;
    QHash<Value, int> m_numbers;
};

// A phase's group columns: name, description and id.
struct PhaseValue {
    SortText name, desct;
    qint64 id = 0;
    bool operator==(const PhaseValue &o) const { return id == o.id && name == o.name && desct == o.desct; }
};
size_t qHash(const PhaseValue &v, size_t seed = 0) { return qHashMulti(seed, v.name, v.desct, v.id); }

// A code's group columns: the code and its name.
struct CodeValue {
    SortText code, name;
    bool operator==(const CodeValue &o) const { return code == o.code && name == o.name; }
};
size_t qHash(const CodeValue &v, size_t seed = 0) { return qHashMulti(seed, v.code, v.name); }

// SUM as SQLite takes it: nulls skipped, the rest added in the order the rows come; null
// when there were none, and when infinities cancel to NaN (SQLite holds no NaN).
struct Sum {
    double total = 0;
    bool any = false;
    void add(double value)
    {
        if (std::isnan(value))
            return;
        total += value;
        any = true;
    }
    QVariant value() const { return any && !std::isnan(total) ? QVariant(total) : QVariant(); }
};

struct Group {
    int phase = 0;
    int code = 0;
    Sum qty, cost;
};

// The phase ids as numbers; false when one is not a plain whole number.
bool phaseNumbers(const QStringList &ids, QSet<qint64> &numbers)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,18}$"));
    for (const QString &id : ids) {
        if (!plain.match(id).hasMatch())
            return false;
        numbers.insert(id.toLongLong());
    }
    return true;
}

FieldDef renamed(FieldDef def, const char *name)
{
    def.name = QLatin1String(name);
    return def;
}

// A sum's field: money stays money, any other number is a number.
FieldDef sumField(const FieldDef &summed, const char *name)
{
    return {QLatin1String(name), summed.type == FieldType::Money ? FieldType::Money : FieldType::Number, 8};
}

struct CodeTables {
    const Table *items;      // product or material
    const Table *categories; // for levels 0 and 1
    const Table *libraries;  // for level 0
    int level;

    // The table that gives the code at this level, and its code column; the code name is the next.
    const Table &source() const { return level == 2 ? *items : (level == 1 ? *categories : *libraries); }
    int codeColumn() const { return level == 0 ? 1 : 2; }
};

// The code values each row of the product or material table groups under, for the level:
// those of item row r are codes[first[r]] up to codes[first[r + 1]].
struct ItemCodes {
    QVector<int> first{0};
    QVector<int> codes;
    template <class Visit> void forEach(int row, Visit visit) const
    {
        for (int i = first[row]; i < first[row + 1]; ++i)
            visit(codes[i]);
    }
};

ItemCodes codesOfItems(const CodeTables &t, ValueSet<CodeValue> &codes)
{
    const Table &source = t.source();
    const int codeColumn = t.codeColumn();
    QVector<int> codeOfRow(source.rowCount);
    for (int row = 0; row < source.rowCount; ++row)
        codeOfRow[row] = codes.add(
            {SortText(source.columns[codeColumn].texts[row]), SortText(source.columns[codeColumn + 1].texts[row])});
    ItemCodes result;
    std::unique_ptr<KeyIndex> categoryIndex, libraryIndex;
    if (t.level < 2)
        categoryIndex = std::make_unique<KeyIndex>(t.categories->columns[0].keys);
    if (t.level == 0)
        libraryIndex = std::make_unique<KeyIndex>(t.libraries->columns[0].keys);
    for (int row = 0; row < t.items->rowCount; ++row) {
        if (t.level == 2)
            result.codes << codeOfRow[row];
        else
            categoryIndex->forEach(t.items->columns[1].keys[row], [&](int category) {
                if (t.level == 1)
                    result.codes << codeOfRow[category];
                else
                    libraryIndex->forEach(t.categories->columns[1].keys[category],
                                          [&](int library) { result.codes << codeOfRow[library]; });
            });
        result.first << int(result.codes.size());
    }
    return result;
}

// ORDER BY phase name, code, code name; rows equal on those keep the grouping's order,
// which goes on with the phase description and id.
bool comesBefore(const Group &a, const Group &b, const ValueSet<PhaseValue> &phases, const ValueSet<CodeValue> &codes)
{
    const PhaseValue &pa = phases.at(a.phase), &pb = phases.at(b.phase);
    const CodeValue &ca = codes.at(a.code), &cb = codes.at(b.code);
    for (int c :
         {pa.name.compare(pb.name), ca.code.compare(cb.code), ca.name.compare(cb.name), pa.desct.compare(pb.desct)})
        if (c != 0)
            return c < 0;
    return pa.id < pb.id;
}

} // namespace

ExportGrouping::ExportGrouping(QString projectPath) : m_projectPath(std::move(projectPath)) {}

ExportGrouping::~ExportGrouping() = default;

const db::TableColumns *ExportGrouping::table(const QString &name)
{
    const auto found = m_tables.constFind(name);
    if (found != m_tables.constEnd())
        return found->get();
    std::shared_ptr<const Table> decoded;
    const QString path = db::findTableFile(m_projectPath, name);
    try {
        if (!path.isEmpty())
            decoded = Table::read(path, tableColumns().value(name));
    } catch (const db::DbError &) {
        decoded.reset();
    }
    m_tables.insert(name, decoded);
    return decoded.get();
}

std::unique_ptr<db::MemoryDataset> ExportGrouping::rows(GroupKind kind, int level, const QStringList &phaseIds)
{
    QSet<qint64> wantedPhases;
    if (level < 0 || level > 2 || !phaseNumbers(phaseIds, wantedPhases))
        return nullptr;
    const bool tasks = kind == GroupKind::Tasks;
    const Table *costs = table(QStringLiteral("qvex_cst.db"));
    const Table *items = table(QStringLiteral("qvex_prd.db"));
    const Table *phaseTable = table(QStringLiteral("phase.db"));
    const CodeTables codeTables{table(tasks ? QStringLiteral("product.db") : QStringLiteral("material.db")),
                                level < 2 ? table(QStringLiteral("prod_cat.db")) : nullptr,
                                level == 0 ? table(QStringLiteral("prod_lib.db")) : nullptr, level};
    if (!costs || !items || !phaseTable || !codeTables.items || (level < 2 && !codeTables.categories) ||
        (level == 0 && !codeTables.libraries))
        return nullptr;

    ValueSet<PhaseValue> phases;
    QVector<int> phaseOfRow; // the phase value of each phase row, -1 for one the filter drops
    for (int row = 0; row < phaseTable->columns[0].keys.size(); ++row) {
        const qint64 id = phaseTable->columns[0].keys[row];
        const bool kept = id != NullKey && (wantedPhases.isEmpty() || wantedPhases.contains(id));
        phaseOfRow << (kept ? phases.add({SortText(phaseTable->columns[1].texts[row]),
                                          SortText(phaseTable->columns[2].texts[row]), id})
                            : -1);
    }
    ValueSet<CodeValue> codes;
    const ItemCodes codesOfItem = codesOfItems(codeTables, codes);

    // Rows go into their groups in the cost table's order, the order in which SQLite sums them.
    const KeyIndex itemIndex(items->columns[0].keys), phaseIndex(phaseTable->columns[0].keys),
        codeItemIndex(codeTables.items->columns[0].keys);
    const Column &costItem = costs->columns[1], &costLink = costs->columns[0];
    const char wantedType = tasks ? 'L' : 'C';
    std::unordered_map<qint64, int> groupOf;
    QVector<Group> groups;
    for (int row = 0; row < costs->columns[2].letters.size(); ++row) {
        if (costs->columns[2].letters[row] != wantedType)
            continue;
        const double qty = costs->columns[3].numbers[row], cost = costs->columns[4].numbers[row];
        itemIndex.forEach(costItem.keys[row], [&](int item) {
            phaseIndex.forEach(items->columns[1].keys[item], [&](int phaseRow) {
                const int phase = phaseOfRow[phaseRow];
                if (phase < 0)
                    return;
                codeItemIndex.forEach(costLink.keys[row], [&](int codeItem) {
                    codesOfItem.forEach(codeItem, [&](int code) {
                        const auto [it, added] = groupOf.try_emplace(qint64(phase) << 32 | code, int(groups.size()));
                        if (added)
                            groups.append({phase, code, {}, {}});
                        groups[it->second].qty.add(qty);
                        groups[it->second].cost.add(cost);
                    });
                });
            });
        });
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group &a, const Group &b) { return comesBefore(a, b, phases, codes); });

    const Column &code = codeTables.source().columns[codeTables.codeColumn()];
    const Column &codeName = codeTables.source().columns[codeTables.codeColumn() + 1];
    const db::FieldList fields = {{QStringLiteral("JOB"), FieldType::Alpha, 1},
                                  {QStringLiteral("JOB_DESC"), FieldType::Alpha, 1},
                                  renamed(phaseTable->columns[1].def, "PHASE"),
                                  renamed(phaseTable->columns[2].def, "PHASE_DESC"),
                                  renamed(code.def, "CODE"),
                                  sumField(costs->columns[3].def, "QTY"),
                                  {QStringLiteral("TYPE"), FieldType::Alpha, 1},
                                  sumField(costs->columns[4].def, "cost"),
                                  renamed(codeName.def, "codeName"),
                                  renamed(phaseTable->columns[0].def, "phaseID")};
    QVector<QVector<QVariant>> rows;
    rows.reserve(groups.size());
    const QVariant type = QString(QLatin1Char(tasks ? 'A' : 'M'));
    for (const Group &g : qAsConst(groups)) {
        const PhaseValue &phase = phases.at(g.phase);
        const CodeValue &c = codes.at(g.code);
        rows.append({QVariant(), QVariant(), phase.name.text.isNull() ? QVariant() : phase.name.text,
                     phase.desct.text.isNull() ? QVariant() : phase.desct.text,
                     c.code.text.isNull() ? QVariant() : c.code.text, g.qty.value(), type, g.cost.value(),
                     c.name.text.isNull() ? QVariant() : c.name.text, int(phase.id)});
    }
    return std::make_unique<db::MemoryDataset>(fields, std::move(rows), costs->codePage);
}
