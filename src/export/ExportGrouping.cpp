#include "export/ExportGrouping.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

using db::FieldDef;
using db::FieldType;
using db::KeyIndex;
using db::SortText;
using Kind = db::TableColumns::Kind;
using Table = db::TableColumns;

namespace {

constexpr qint64 NullKey = db::TableColumns::NullKey;

// The positions of the columns read, in the order tableColumns() lists them.
enum CostColumn { CostLink, CostItem, CostType, CostQty, CostAmount };
enum ItemColumn { ItemId, ItemPhase };
enum PhaseColumn { PhaseId, PhaseName, PhaseDesct };
enum CodeItemColumn { CodeItemId, CodeItemCategory };
enum CategoryColumn { CategoryId, CategoryLibrary };
enum LibraryColumn { LibraryId };

// The columns of the cost lines, which each statement reads through once.
const QVector<Table::Want> &costColumns()
{
    static const QVector<Table::Want> columns = {{"Link_Cost", Kind::Key},
                                                 {"Link_QuarvexPrd", Kind::Key},
                                                 {"GrpType", Kind::Letter},
                                                 {"Qty", Kind::Number},
                                                 {"Cost", Kind::Number}};
    return columns;
}

// The columns of the other tables each statement reads, by table: decoded once for the run.
const QHash<QString, QVector<Table::Want>> &tableColumns()
{
    static const QHash<QString, QVector<Table::Want>> columns = {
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

// Distinct values of a few columns, each with a number.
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
    int size() const { return int(m_values.size()); }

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
// The count is an int, not a flag: a byte stored may alias anything, which would have the join
// load its tables' places again at every line.
struct Sum {
    double total = 0;
    int added = 0;
    void add(double value)
    {
        if (std::isnan(value))
            return;
        total += value;
        ++added;
    }
    QVariant value() const { return added > 0 && !std::isnan(total) ? QVariant(total) : QVariant(); }
};

struct Group {
    int phase = 0;
    int code = 0;
    Sum qty, cost;
};

// The phase ids as numbers; false when one is not a plain whole number.
bool phaseNumbers(const QStringList &ids, QSet<qint64> &numbers)
{
    const auto plain = [](QStringView id) {
        const QStringView digits = id.startsWith(QLatin1Char('-')) ? id.mid(1) : id;
        return !digits.isEmpty() && digits.size() <= 18 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    };
    for (const QString &id : ids) {
        if (!plain(id))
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
        categoryIndex = std::make_unique<KeyIndex>(t.categories->columns[CategoryId].keys);
    if (t.level == 0)
        libraryIndex = std::make_unique<KeyIndex>(t.libraries->columns[LibraryId].keys);
    for (int row = 0; row < t.items->rowCount; ++row) {
        if (t.level == 2)
            result.codes << codeOfRow[row];
        else
            categoryIndex->forEach(t.items->columns[CodeItemCategory].keys[row], [&](int category) {
                if (t.level == 1)
                    result.codes << codeOfRow[category];
                else
                    libraryIndex->forEach(t.categories->columns[CategoryLibrary].keys[category],
                                          [&](int library) { result.codes << codeOfRow[library]; });
            });
        result.first << int(result.codes.size());
    }
    return result;
}

// ORDER BY phase name, code, code name; rows equal on those keep the grouping's order,
// which goes on with the phase description and id.
// The place of each value in the order compare (negative, zero, positive) gives; equal values
// share a place.
template <class Value, class Compare> QVector<int> ranks(const ValueSet<Value> &values, Compare compare)
{
    QVector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(values.at(a), values.at(b)) < 0; });
    QVector<int> rank(values.size());
    for (int i = 0, place = 0; i < order.size(); ++i) {
        if (i > 0 && compare(values.at(order[i - 1]), values.at(order[i])) != 0)
            ++place;
        rank[order[i]] = place;
    }
    return rank;
}

// ORDER BY phase name, code, code name, phase description, phase id, groups equal on all of
// those in the order they were made: the indexes of the groups in that order. The texts are
// compared once each, through their ranks, which give each group its place as two numbers.
std::vector<int> groupOrder(const std::vector<Group> &groups, const ValueSet<PhaseValue> &phases,
                            const ValueSet<CodeValue> &codes)
{
    const QVector<int> names =
        ranks(phases, [](const PhaseValue &a, const PhaseValue &b) { return a.name.compare(b.name); });
    const QVector<int> descts =
        ranks(phases, [](const PhaseValue &a, const PhaseValue &b) { return a.desct.compare(b.desct); });
    const QVector<int> ids =
        ranks(phases, [](const PhaseValue &a, const PhaseValue &b) { return a.id < b.id ? -1 : int(a.id > b.id); });
    const QVector<int> codeRanks = ranks(codes, [](const CodeValue &a, const CodeValue &b) {
        const int order = a.code.compare(b.code);
        return order != 0 ? order : a.name.compare(b.name);
    });
    struct Place {
        quint64 high, low;
        int group;
        bool operator<(const Place &o) const { return std::tie(high, low, group) < std::tie(o.high, o.low, o.group); }
    };
    std::vector<Place> places;
    places.reserve(groups.size());
    for (const Group &g : groups)
        places.push_back({quint64(names[g.phase]) << 32 | quint32(codeRanks[g.code]),
                          quint64(descts[g.phase]) << 32 | quint32(ids[g.phase]), int(places.size())});
    std::sort(places.begin(), places.end());
    std::vector<int> order;
    order.reserve(places.size());
    for (const Place &place : places)
        order.push_back(place.group);
    return order;
}

// The tables a statement reads.
struct Sources {
    const Table *items;
    const Table *phases;
    CodeTables codes;
    bool complete() const
    {
        return items && phases && codes.items && (codes.level == 2 || codes.categories) &&
               (codes.level > 0 || codes.libraries);
    }
};

struct Values {
    ValueSet<PhaseValue> phases;
    ValueSet<CodeValue> codes;
};

// The phase value of each phase row, -1 for a row the phase filter drops or without id.
QVector<int> phasesOfRows(const Table &phases, const QSet<qint64> &wanted, ValueSet<PhaseValue> &values)
{
    QVector<int> phaseOfRow;
    for (int row = 0; row < phases.rowCount; ++row) {
        const qint64 id = phases.columns[PhaseId].keys[row];
        const bool kept = id != NullKey && (wanted.isEmpty() || wanted.contains(id));
        phaseOfRow << (kept ? values.add({SortText(phases.columns[PhaseName].texts[row]),
                                          SortText(phases.columns[PhaseDesct].texts[row]), id})
                            : -1);
    }
    return phaseOfRow;
}

// The group of each phase and code value, -1 until it has one: a table when there are few of
// both, as with codes by category or library, else a hash.
class GroupSlots {
public:
    GroupSlots(int phases, int codes) : m_codes(codes)
    {
        if (qint64(phases) * codes <= DenseLimit)
            m_dense.assign(std::size_t(phases) * std::size_t(codes), -1);
    }
    int &at(int phase, int code)
    {
        if (!m_dense.empty())
            return m_dense[std::size_t(phase) * std::size_t(m_codes) + std::size_t(code)];
        return m_hash.try_emplace(qint64(phase) << 32 | code, -1).first->second;
    }

private:
    static constexpr qint64 DenseLimit = 1 << 18; // a megabyte
    int m_codes;
    std::vector<int> m_dense;
    std::unordered_map<qint64, int> m_hash;
};

// A chunk of cost lines as plain arrays.
struct CostLines {
    explicit CostLines(const Table &costs)
        : rows(costs.rowCount), links(costs.columns[CostLink].keys.data()), items(costs.columns[CostItem].keys.data()),
          types(costs.columns[CostType].letters.data()), qtys(costs.columns[CostQty].numbers.data()),
          amounts(costs.columns[CostAmount].numbers.data())
    {
    }
    int rows;
    const qint32 *links, *items;
    const char *types;
    const double *qtys, *amounts;
};

// How the cost lines of one type join one statement's phases and codes and are summed into its
// groups. Lines go into their groups in the cost table's order, the order in which SQLite sums
// them.
class CostLineJoin {
public:
    CostLineJoin(char type, const Sources &s, const QSet<qint64> &wantedPhases, Values &values,
                 std::vector<Group> &groups)
        : m_type(type), m_itemPhases(s.items->columns[ItemPhase].keys.data()),
          m_phaseIndex(s.phases->columns[PhaseId].keys), m_codeItemIndex(s.codes.items->columns[CodeItemId].keys),
          m_phaseOfRow(phasesOfRows(*s.phases, wantedPhases, values.phases)),
          m_codesOfItem(codesOfItems(s.codes, values.codes)), m_groupOf(values.phases.size(), values.codes.size()),
          m_groups(groups)
    {
    }
    // The chunk's cost lines of this type, each with its line items found through itemIndex.
    void addLines(const CostLines &lines, const KeyIndex &itemIndex)
    {
        for (int row = 0; row < lines.rows; ++row)
            if (lines.types[row] == m_type)
                itemIndex.forEach(lines.items[row], [&](int item) { add(lines, row, m_itemPhases[item]); });
    }

private:
    void add(const CostLines &lines, int row, qint32 phaseKey)
    {
        const double qty = lines.qtys[row], cost = lines.amounts[row];
        m_phaseIndex.forEach(phaseKey, [&](int phaseRow) {
            const int phase = m_phaseOfRow[phaseRow];
            if (phase < 0)
                return;
            m_codeItemIndex.forEach(lines.links[row], [&](int codeItem) {
                m_codesOfItem.forEach(codeItem, [&](int code) { addToGroup(phase, code, qty, cost); });
            });
        });
    }

    void addToGroup(int phase, int code, double qty, double cost)
    {
        int &group = m_groupOf.at(phase, code);
        if (group < 0) {
            group = int(m_groups.size());
            m_groups.push_back({phase, code, {}, {}});
        }
        Group &sums = m_groups[std::size_t(group)];
        sums.qty.add(qty);
        sums.cost.add(cost);
    }

    const char m_type;
    const qint32 *const m_itemPhases; // of the line items' rows
    const KeyIndex m_phaseIndex, m_codeItemIndex;
    const QVector<int> m_phaseOfRow;
    const ItemCodes m_codesOfItem;
    GroupSlots m_groupOf;
    std::vector<Group> &m_groups; // not a QVector: no check for a shared copy at every line
};

// The cost lines in the project's folder read through once, each line handed to the joins of
// its type with its line items, the lines not kept. Gives the cost table's columns without
// rows, or null when it cannot be used (the joins' groups then hold a part).
std::shared_ptr<const Table> joinCostLines(const QString &folder, const Table &items,
                                           const std::vector<std::unique_ptr<CostLineJoin>> &joins)
{
    const KeyIndex itemIndex(items.columns[ItemId].keys);
    const auto addLines = [&](const Table &costs) {
        const CostLines lines(costs);
        for (const auto &join : joins)
            join->addLines(lines, itemIndex);
    };
    return Table::scanIfUsable(folder, QStringLiteral("qvex_cst.db"), costColumns(), addLines);
}

// The fields the statement's result has, as the SQL path types them.
db::FieldList resultFields(const Sources &s, const Table &costs)
{
    const Table &codes = s.codes.source();
    const int code = s.codes.codeColumn();
    return {
        {QStringLiteral("JOB"), FieldType::Alpha, 1},       {QStringLiteral("JOB_DESC"), FieldType::Alpha, 1},
        renamed(s.phases->columns[PhaseName].def, "PHASE"), renamed(s.phases->columns[PhaseDesct].def, "PHASE_DESC"),
        renamed(codes.columns[code].def, "CODE"),           sumField(costs.columns[CostQty].def, "QTY"),
        {QStringLiteral("TYPE"), FieldType::Alpha, 1},      sumField(costs.columns[CostAmount].def, "cost"),
        renamed(codes.columns[code + 1].def, "codeName"),   renamed(s.phases->columns[PhaseId].def, "phaseID")};
}

QVariant textValue(const SortText &t) { return t.text.isNull() ? QVariant() : QVariant(t.text); }

QVector<QVariant> resultRow(const Group &g, const Values &values, const QVariant &type)
{
    const PhaseValue &phase = values.phases.at(g.phase);
    const CodeValue &code = values.codes.at(g.code);
    return {QVariant(),    QVariant(), textValue(phase.name), textValue(phase.desct), textValue(code.code),
            g.qty.value(), type,       g.cost.value(),        textValue(code.name),   int(phase.id)};
}

QString statementKey(GroupKind kind, int level, const QStringList &phaseIds)
{
    return QStringLiteral("%1/%2/%3").arg(int(kind)).arg(level).arg(phaseIds.join(QLatin1Char(',')));
}

// The tables a statement of the kind and level reads, each by table(file name); incomplete
// where one cannot be used.
template <class TableOf> Sources sourcesOf(GroupKind kind, int level, TableOf table)
{
    const bool tasks = kind == GroupKind::Tasks;
    return {table(QStringLiteral("qvex_prd.db")),
            table(QStringLiteral("phase.db")),
            {table(tasks ? QStringLiteral("product.db") : QStringLiteral("material.db")),
             level < 2 ? table(QStringLiteral("prod_cat.db")) : nullptr,
             level == 0 ? table(QStringLiteral("prod_lib.db")) : nullptr, level}};
}

} // namespace

const QHash<QString, QVector<Table::Want>> &groupingTableColumns() { return tableColumns(); }

ExportGrouping::ExportGrouping(QString projectPath) : m_projectPath(std::move(projectPath)) {}

ExportGrouping::~ExportGrouping() = default;

const db::TableColumns *ExportGrouping::table(const QString &name)
{
    const auto found = m_tables.constFind(name);
    if (found != m_tables.constEnd())
        return found->get();
    const std::shared_ptr<const Table> decoded = Table::readIfUsable(m_projectPath, name, tableColumns().value(name));
    m_tables.insert(name, decoded);
    return decoded.get();
}

// The groups of one statement before they are sorted and made rows.
struct ExportGrouping::Grouped {
    Values values;
    std::vector<Group> groups;
    db::FieldList fields;
    int codePage = 0;
    bool tasks = true;
};

void ExportGrouping::groupTogether(const QVector<Statement> &statements, const QStringList &phaseIds)
{
    QSet<qint64> wantedPhases;
    if (!phaseNumbers(phaseIds, wantedPhases))
        return;
    struct Started {
        QString key;
        Sources sources;
        std::shared_ptr<Grouped> result;
    };
    QVector<Started> started;
    std::vector<std::unique_ptr<CostLineJoin>> joins;
    for (const Statement &statement : statements) {
        const QString key = statementKey(statement.kind, statement.level, phaseIds);
        if (m_grouped.contains(key))
            continue;
        m_grouped.insert(key, nullptr); // not answered here unless grouped below
        if (statement.level < 0 || statement.level > 2)
            continue;
        const Sources tables =
            sourcesOf(statement.kind, statement.level, [this](const QString &name) { return table(name); });
        if (!tables.complete())
            continue;
        auto result = std::make_shared<Grouped>();
        result->tasks = statement.kind == GroupKind::Tasks;
        joins.push_back(std::make_unique<CostLineJoin>(result->tasks ? 'L' : 'C', tables, wantedPhases, result->values,
                                                       result->groups));
        started.append({key, tables, result});
    }
    if (const auto costs =
            started.isEmpty() ? nullptr : joinCostLines(m_projectPath, *started.first().sources.items, joins))
        for (const Started &statement : started) {
            statement.result->fields = resultFields(statement.sources, *costs);
            statement.result->codePage = costs->codePage;
            m_grouped.insert(statement.key, statement.result);
        }
    m_tables.clear(); // the groups hold what the rows need
}

void ExportGrouping::readTables(const QVector<Statement> &statements)
{
    for (const Statement &statement : statements)
        if (statement.level >= 0 && statement.level <= 2)
            sourcesOf(statement.kind, statement.level, [this](const QString &name) { return table(name); });
}

// The groups of the statement, kept until rows() takes them; null where this path cannot answer.
std::shared_ptr<ExportGrouping::Grouped> ExportGrouping::grouped(GroupKind kind, int level, const QStringList &phaseIds)
{
    const QString key = statementKey(kind, level, phaseIds);
    if (!m_grouped.contains(key))
        groupTogether({{kind, level}}, phaseIds);
    return m_grouped.value(key);
}

int ExportGrouping::rowCount(GroupKind kind, int level, const QStringList &phaseIds)
{
    const std::shared_ptr<Grouped> g = grouped(kind, level, phaseIds);
    return g ? int(g->groups.size()) : -1;
}

namespace {

// Keeps the rows it takes, for a dataset of them.
class KeptRows : public GroupedRowSink {
public:
    void start(const db::FieldList &rowFields, int rowCodePage, int count) override
    {
        fields = rowFields;
        codePage = rowCodePage;
        rows.reserve(count);
    }
    void take(QVector<QVariant> &row) override { rows.append(std::move(row)); }

    db::FieldList fields;
    int codePage = 0;
    QVector<QVector<QVariant>> rows;
};

} // namespace

std::unique_ptr<db::MemoryDataset> ExportGrouping::rows(GroupKind kind, int level, const QStringList &phaseIds)
{
    KeptRows kept;
    if (!makeRows(kind, level, phaseIds, kept))
        return nullptr;
    return std::make_unique<db::MemoryDataset>(kept.fields, std::move(kept.rows), kept.codePage);
}

bool ExportGrouping::makeRows(GroupKind kind, int level, const QStringList &phaseIds, GroupedRowSink &sink)
{
    const std::shared_ptr<Grouped> g = grouped(kind, level, phaseIds);
    if (!g)
        return false;
    m_grouped.remove(statementKey(kind, level, phaseIds)); // the groups are made rows once
    const Values &values = g->values;
    const std::vector<Group> &groups = g->groups;
    sink.start(g->fields, g->codePage, int(groups.size()));
    const QVariant type = QString(QLatin1Char(g->tasks ? 'A' : 'M'));
    for (const int group : groupOrder(groups, values.phases, values.codes)) {
        QVector<QVariant> row = resultRow(groups[std::size_t(group)], values, type);
        sink.take(row);
    }
    return true;
}
