/*
 * Parses a filter expression into a tree of nodes and tests rows against it. Parser holds one
 * token ahead and builds flat Or and And chains over NOT and comparisons. It resolves field names
 * to row indexes through the given FieldList and converts each constant to the type of the field
 * it faces. After parsing, numberSetOf spots a filter that is only equalities of one field with
 * numbers. accepts then answers such a filter by a hash look-up, and acceptedRows can skip
 * non-matching rows through a NumberIndex. Rows must be indexed like the FieldList given to parse.
 */
#include "sql/ClientFilter.h"

#include "paradox/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace db {

namespace {

// parsePrimary casts an operator's position in its ops list straight to this enum, so both must
// keep the same order.
enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// literal lets convertConstant read the constant again from its written text. For example, Name =
// 007 against a text field compares the text "007", not the number 7.
struct Operand {
    int field = -1; // index into the row, or -1 for a constant
    QVariant constant;
    QString literal; // the constant as written
};

struct Token {
    enum Kind { End, Name, Number, Text, Op, Open, Close } kind = End;
    QString text;
    int position = 0; // 1-based column in the expression
};

// Bool counts as a number, so true and false compare as 1 and 0 with numeric values.
bool isNumberValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

// Returns a negative, zero or positive order. Two numbers compare as doubles, and two values of
// the same date or time type compare as such. Every other pair, including a number against text or
// a date against a date-time, compares by text form, case-sensitively.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumberValue(a) && isNumberValue(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    return a.toString().compare(b.toString());
}

bool holds(CompareOp op, int order)
{
    switch (op) {
    case CompareOp::Equal: return order == 0;
    case CompareOp::NotEqual: return order != 0;
    case CompareOp::Less: return order < 0;
    case CompareOp::Greater: return order > 0;
    case CompareOp::LessEqual: return order <= 0;
    case CompareOp::GreaterEqual: return order >= 0;
    }
    return false;
}

} // namespace

// AND and OR hold all their terms in one node, so a long chain of terms is
// flat; only parentheses and NOT nest, and the parser bounds that depth.
struct ClientFilter::Node {
    enum Kind { Or, And, Not, Compare } kind = Compare;
    std::vector<std::shared_ptr<const Node>> terms; // Not holds one
    CompareOp op = CompareOp::Equal;
    Operand a, b;

    // A chain node always has at least two terms and Not has exactly one, so front() and the
    // any_of and all_of calls never see an empty list.
    bool eval(const QVector<QVariant> &row) const
    {
        const auto holdsFor = [&row](const std::shared_ptr<const Node> &term) { return term->eval(row); };
        switch (kind) {
        case Or: return std::any_of(terms.begin(), terms.end(), holdsFor);
        case And: return std::all_of(terms.begin(), terms.end(), holdsFor);
        case Not: return !terms.front()->eval(row);
        case Compare: break;
        }
        // row.value gives a null QVariant past the row's end, so a short row behaves as blank.
        const QVariant x = a.field >= 0 ? row.value(a.field) : a.constant;
        const QVariant y = b.field >= 0 ? row.value(b.field) : b.constant;
        // A null side makes every comparison false, <> included. So NOT (F = 1) accepts a row
        // whose F is blank.
        if (x.isNull() || y.isNull())
            return false;
        return holds(op, compareValues(x, y));
    }
};

namespace {

using NodePtr = std::shared_ptr<const ClientFilter::Node>;

class Parser {
public:
    // Reads the first token at once; every parse method expects m_token to hold the next
    // unconsumed token.
    Parser(const QString &text, const FieldList &fields) : m_text(text), m_fields(fields) { advance(); }

    NodePtr parseAll()
    {
        NodePtr root = parseOr();
        // Text left after a whole expression, such as the second ")" in "(A=1))", is an error
        // rather than ignored.
        if (m_token.kind != Token::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(m_token.text));
        return root;
    }

private:
    // The position reported is the start column of the current token, the one that could not be
    // used.
    [[noreturn]] void fail(const QString &what) const
    {
        throw DbError(QStringLiteral("Filter \"%1\": %2 at position %3").arg(shown(), what).arg(m_token.position));
    }

    // The expression as error messages quote it: a long one is cut short.
    QString shown() const
    {
        constexpr int MaxShown = 100;
        return m_text.size() <= MaxShown ? m_text : m_text.left(MaxShown) + QStringLiteral("...");
    }

    // Keywords are Name tokens compared without case and are not reserved. A field called Not or
    // or is therefore read as the keyword wherever the grammar looks for one.
    bool isKeyword(const char *word) const
    {
        return m_token.kind == Token::Name && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance();
    NodePtr parseOr();
    NodePtr parseAnd();
    NodePtr parseNot();
    NodePtr parsePrimary();
    Operand parseOperand();
    void convertConstant(Operand &constant, const Operand &field) const;

    NodePtr parseChain(ClientFilter::Node::Kind kind, const char *keyword, NodePtr (Parser::*parseTerm)());
    void enter();

    QString m_text;
    const FieldList &m_fields;
    int m_pos = 0;
    int m_depth = 0;
    Token m_token;
};

void Parser::advance()
{
    while (m_pos < m_text.size() && m_text[m_pos].isSpace())
        ++m_pos;
    m_token = Token();
    // Even the End token records a column, one past the last character, for messages such as
    // "\")\" expected".
    m_token.position = m_pos + 1;
    if (m_pos >= m_text.size())
        return;
    const int start = m_pos;
    const QChar c = m_text[m_pos];
    if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
        m_token.kind = c == QLatin1Char('(') ? Token::Open : Token::Close;
        m_token.text = c;
        ++m_pos;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // Text runs to the next quote of the same kind, with no escape, so 'it''s' reads as two
        // Text tokens.
        const int end = m_text.indexOf(c, m_pos + 1);
        if (end < 0)
            fail(QStringLiteral("unterminated text"));
        m_token.kind = Token::Text;
        m_token.text = m_text.mid(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
    } else if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) {
        ++m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        m_token.kind = Token::Number;
        m_token.text = m_text.mid(start, m_pos - start);
    } else if (c.isLetter() || c == QLatin1Char('_')) {
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        m_token.kind = Token::Name;
        m_token.text = m_text.mid(start, m_pos - start);
    } else if (QStringLiteral("=<>").contains(c)) {
        ++m_pos;
        // Only <=, >= and <> join a second character. "==" is two tokens and fails at the second.
        if (m_pos < m_text.size() && c != QLatin1Char('=') &&
            (m_text[m_pos] == QLatin1Char('=') || (c == QLatin1Char('<') && m_text[m_pos] == QLatin1Char('>'))))
            ++m_pos;
        m_token.kind = Token::Op;
        m_token.text = m_text.mid(start, m_pos - start);
    } else {
        fail(QStringLiteral("unexpected character \"%1\"").arg(c));
    }
}

// One more level of parentheses or NOT; refused past MaxNesting, so neither
// parsing nor evaluating can exhaust the stack.
void Parser::enter()
{
    // With MaxNesting 200, the 201st parenthesis or NOT open at one time fails.
    if (++m_depth > ClientFilter::MaxNesting)
        fail(QStringLiteral("nested deeper than %1 levels").arg(ClientFilter::MaxNesting));
}

// term { keyword term }: one node holding every term, or the single term.
NodePtr Parser::parseChain(ClientFilter::Node::Kind kind, const char *keyword, NodePtr (Parser::*parseTerm)())
{
    NodePtr first = (this->*parseTerm)();
    // Without the keyword no node is made, so a lone comparison stays a Compare node; numberSetOf
    // expects either shape.
    if (!isKeyword(keyword))
        return first;
    auto node = std::make_shared<ClientFilter::Node>();
    node->kind = kind;
    node->terms.push_back(std::move(first));
    // Each further keyword adds a term to the same node. A=1 OR B=2 OR C=3 gives one Or with three
    // terms, not nested pairs.
    while (isKeyword(keyword)) {
        advance();
        node->terms.push_back((this->*parseTerm)());
    }
    return node;
}

NodePtr Parser::parseOr() { return parseChain(ClientFilter::Node::Or, "OR", &Parser::parseAnd); }

NodePtr Parser::parseAnd() { return parseChain(ClientFilter::Node::And, "AND", &Parser::parseNot); }

NodePtr Parser::parseNot()
{
    // NOT binds tighter than AND and OR and may repeat. NOT NOT A=1 nests two Not nodes, each
    // counted against MaxNesting.
    if (!isKeyword("NOT"))
        return parsePrimary();
    enter();
    advance();
    auto node = std::make_shared<ClientFilter::Node>();
    node->kind = ClientFilter::Node::Not;
    node->terms.push_back(parseNot());
    --m_depth;
    return node;
}

NodePtr Parser::parsePrimary()
{
    if (m_token.kind == Token::Open) {
        enter();
        advance();
        // Parentheses only group and add no node, so (F=1) OR (F=7) is the same tree as F=1 OR
        // F=7.
        NodePtr inner = parseOr();
        if (m_token.kind != Token::Close)
            fail(QStringLiteral("\")\" expected"));
        advance();
        --m_depth;
        return inner;
    }
    auto node = std::make_shared<ClientFilter::Node>();
    node->a = parseOperand();
    static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
    const int op = m_token.kind == Token::Op ? int(ops.indexOf(m_token.text)) : -1;
    if (op < 0)
        fail(QStringLiteral("comparison operator expected"));
    node->op = CompareOp(op);
    advance();
    node->b = parseOperand();
    // Only a field against a constant is converted. Two fields, or two constants, keep their own
    // types for compareValues.
    if (node->a.field >= 0 && node->b.field < 0)
        convertConstant(node->b, node->a);
    else if (node->b.field >= 0 && node->a.field < 0)
        convertConstant(node->a, node->b);
    return node;
}

Operand Parser::parseOperand()
{
    Operand operand;
    operand.literal = m_token.text;
    switch (m_token.kind) {
    case Token::Name:
        // If two field names differ only in case, the first one wins.
        for (int i = 0; i < m_fields.size() && operand.field < 0; ++i)
            if (m_fields[i].name.compare(m_token.text, Qt::CaseInsensitive) == 0)
                operand.field = i;
        if (operand.field < 0)
            fail(QStringLiteral("unknown field \"%1\"").arg(m_token.text));
        break;
    case Token::Number: {
        bool ok = false;
        const double value = m_token.text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("bad number \"%1\"").arg(m_token.text));
        operand.constant = value;
        break;
    }
    case Token::Text: operand.constant = m_token.text; break;
    default: fail(QStringLiteral("field name or value expected"));
    }
    advance();
    return operand;
}

// Gives a constant the type of the field it is compared with, so that
// "Modified > '2024-05-01'" compares dates and "Name = 12" compares text.
void Parser::convertConstant(Operand &constant, const Operand &field) const
{
    const FieldDef &def = m_fields[field.field];
    const QString &text = constant.literal;
    bool ok = true;
    QVariant value = text;
    if (def.type == FieldType::Logical && (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                           text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
        // Only the words true and false become bool, told apart by length: four letters means
        // true. Other text for a Logical field is read as a number.
        value = text.size() == 4;
    } else if (isNumeric(def.type) || def.type == FieldType::Logical) {
        // A Number literal is read again from its text, while text that is not a number, such as
        // 'abc', fails.
        value = text.toDouble(&ok);
    } else if (def.type == FieldType::Date) {
        // Only ISO form is accepted, such as 2024-05-01; 01.05.2024 fails.
        value = QDate::fromString(text, Qt::ISODate);
        ok = value.toDate().isValid();
    } else if (def.type == FieldType::Time) {
        value = QTime::fromString(text, Qt::ISODateWithMs);
        ok = value.toTime().isValid();
    } else if (def.type == FieldType::Timestamp) {
        value = QDateTime::fromString(text, Qt::ISODateWithMs);
        ok = value.toDateTime().isValid();
    }
    // A constant that does not fit is a parse error naming the field and its type, so it cannot
    // silently match nothing.
    if (!ok)
        throw DbError(QStringLiteral("Filter \"%1\": value \"%2\" does not fit field \"%3\" of type %4")
                          .arg(shown(), text, def.name, fieldTypeName(def.type)));
    constant.constant = value;
}

} // namespace

// Normalised with + 0.0 so that -0 and 0 hash as one key.
struct ClientFilter::NumberSet {
    int field = -1;
    std::unordered_set<double> values; // no NaN, no negative zero
};

// Returns null for anything but one Compare, or an Or whose every term is a Compare, and then the
// tree is used. Each term must be field = number with the same field throughout, and the number
// must not be NaN. For example, (F=1) OR (F=7) gives F's index and the set {1, 7}, while F=1 OR
// G=2 gives null.
std::shared_ptr<const ClientFilter::NumberSet> ClientFilter::numberSetOf(const Node &root)
{
    if (root.kind != Node::Or && root.kind != Node::Compare)
        return nullptr;
    auto set = std::make_shared<NumberSet>();
    QVector<const Node *> terms;
    if (root.kind == Node::Compare)
        terms << &root;
    // A Compare root has no terms, so for it the list holds only the root.
    for (const NodePtr &term : root.terms)
        terms << term.get();
    for (const Node *term : qAsConst(terms)) {
        if (term->kind != Node::Compare || term->op != CompareOp::Equal || (term->a.field >= 0) == (term->b.field >= 0))
            return nullptr;
        const Operand &field = term->a.field >= 0 ? term->a : term->b;
        const Operand &constant = term->a.field >= 0 ? term->b : term->a;
        if (set->field >= 0 && set->field != field.field)
            return nullptr;
        set->field = field.field;
        if (!isNumberValue(constant.constant) || std::isnan(constant.constant.toDouble()))
            return nullptr;
        set->values.insert(constant.constant.toDouble() + 0.0);
    }
    return set;
}

ClientFilter ClientFilter::parse(const QString &text, const FieldList &fields)
{
    ClientFilter filter;
    // Blank or white-space-only text leaves m_root null, which accepts every row. Parse errors
    // reach the caller as DbError.
    if (!text.trimmed().isEmpty()) {
        filter.m_root = Parser(text, fields).parseAll();
        filter.m_numbers = numberSetOf(*filter.m_root);
    }
    return filter;
}

bool ClientFilter::accepts(const QVector<QVariant> &row) const
{
    if (m_numbers) {
        // Numbers compare as doubles, as the chain would compare them; anything else takes the chain.
        static const QVariant none;
        // A row too short for the field reads as null and goes to the tree, which rejects it.
        const QVariant &value = m_numbers->field < row.size() ? row.at(m_numbers->field) : none;
        if (isNumberValue(value) && !std::isnan(value.toDouble()))
            return m_numbers->values.count(value.toDouble() + 0.0) > 0;
    }
    return !m_root || m_root->eval(row);
}

int ClientFilter::numberSetField() const { return m_numbers ? m_numbers->field : -1; }

QVector<int> ClientFilter::acceptedRows(const QVector<QVector<QVariant>> &records, const NumberIndex *index) const
{
    QVector<int> rows;
    // With no index, no number set, or an index on another field, every record is tested in order.
    if (!index || !m_numbers || index->field() != m_numbers->field) {
        for (int row = 0; row < records.size(); ++row)
            if (accepts(records.at(row)))
                rows.append(row);
        return rows;
    }
    // Each wanted value finds its rows directly; a value absent from the records adds nothing.
    for (double value : m_numbers->values) {
        const auto found = index->m_rows.find(value);
        if (found != index->m_rows.end())
            rows += found->second;
    }
    // Rows whose field holds no number are not in the value buckets, so they are judged one by
    // one.
    for (int row : index->m_others)
        if (accepts(records.at(row)))
            rows.append(row);
    // Look-ups come out grouped by value in hash order, so sorting restores record order. No row
    // appears twice, since each row sits in one bucket or in m_others, and the set's values are
    // distinct.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Stores row positions, so it describes the records only as they were when it was built.
ClientFilter::NumberIndex::NumberIndex(const QVector<QVector<QVariant>> &records, int field) : m_field(field)
{
    for (int row = 0; row < records.size(); ++row) {
        static const QVariant none;
        const QVariant &value = field < records.at(row).size() ? records.at(row).at(field) : none;
        if (isNumberValue(value) && !std::isnan(value.toDouble()))
            m_rows[value.toDouble() + 0.0].append(row);
        else
            m_others.append(row);
    }
}

} // namespace db
