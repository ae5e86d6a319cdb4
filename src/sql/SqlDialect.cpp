/*
 * Rewrites a Paradox-style SELECT into SQLite text and guesses the result column types. The
 * statement is split into tokens that keep every character, so joining their text gives the
 * statement back. Translator matches parentheses, finds the table references after FROM, JOIN and
 * commas, and resolves each through the caller's resolver. It writes the tokens out with table
 * names replaced by their SQL names and qualifiers re-quoted. Double-quoted text becomes strings,
 * and each NOT ( ... ) is wrapped in IFNULL. Column types are read from the select list against
 * the resolved tables' fields.
 */
#include "sql/SqlDialect.h"

#include "paradox/DbError.h"

#include <QSet>

namespace db {

namespace {

struct Token {
    // Space also covers comments. Text is '...', Quoted is "..." and Bracket is [...].
    enum Kind { Space, Word, Number, Text, Quoted, Bracket, Punct } kind = Space;
    QString text;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Length of the quoted run starting at pos (doubled quotes stay inside); -1 when unterminated.
int quotedLength(const QString &sql, int pos, QChar close)
{
    // Example: 'it''s' has length 7 because the doubled quote is skipped. Brackets have no escape,
    // so a bracketed run ends at the first ']'.
    for (int i = pos + 1; i < sql.size(); ++i) {
        if (sql[i] != close)
            continue;
        if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1 - pos;
    }
    return -1;
}

int tokenLength(const QString &sql, int pos, Token::Kind &kind)
{
    // Returns the token's length and sets its kind. It gives -1 for an unterminated quote or block
    // comment.
    const QChar c = sql[pos];
    const QStringView rest = QStringView(sql).mid(pos);
    kind = Token::Punct;
    if (c.isSpace()) {
        kind = Token::Space;
        int i = pos;
        while (i < sql.size() && sql[i].isSpace())
            ++i;
        return i - pos;
    }
    if (rest.startsWith(QLatin1String("--"))) {
        // Comments count as Space, so they are copied to the output but skipped wherever the
        // parser looks for solid tokens.
        kind = Token::Space;
        const int end = sql.indexOf(QLatin1Char('\n'), pos);
        // A line comment runs up to the newline, which is left for the next Space token; with no
        // newline it runs to the end.
        return (end < 0 ? int(sql.size()) : end) - pos;
    }
    if (rest.startsWith(QLatin1String("/*"))) {
        kind = Token::Space;
        const int end = sql.indexOf(QLatin1String("*/"), pos + 2);
        return end < 0 ? -1 : end + 2 - pos;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
        kind = c == QLatin1Char('\'') ? Token::Text : (c == QLatin1Char('"') ? Token::Quoted : Token::Bracket);
        return quotedLength(sql, pos, c == QLatin1Char('[') ? QLatin1Char(']') : c);
    }
    // A number may start with '.' followed by a digit. Digits and dots are taken greedily, so
    // "1.2.3" is one token. An exponent counts only when digits follow: "1e5" is one token, while
    // "1e" stops before the 'e'.
    if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < sql.size() && sql[pos + 1].isDigit())) {
        kind = Token::Number;
        int i = pos;
        while (i < sql.size() && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
            ++i;
        if (i < sql.size() && sql[i].toLower() == QLatin1Char('e')) {
            int j = i + 1;
            if (j < sql.size() && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')))
                ++j;
            if (j < sql.size() && sql[j].isDigit()) {
                i = j;
                while (i < sql.size() && sql[i].isDigit())
                    ++i;
            }
        }
        return i - pos;
    }
    // A ':' starts a word, so a parameter such as ":id" stays one token.
    if (isWordChar(c) || c == QLatin1Char(':')) {
        kind = Token::Word;
        int i = pos + 1;
        while (i < sql.size() && isWordChar(sql[i]))
            ++i;
        return i - pos;
    }
    // These two-character operators form one Punct token; any other character is a one-character
    // Punct.
    for (const char *op : {"<>", "<=", ">=", "!=", "||", "=="})
        if (rest.startsWith(QLatin1String(op)))
            return 2;
    return 1;
}

QVector<Token> tokenize(const QString &sql)
{
    QVector<Token> tokens;
    for (int pos = 0; pos < sql.size();) {
        Token token;
        const int length = tokenLength(sql, pos, token.kind);
        // The position is reported 1-based. An unterminated token starting with '/' is called a
        // comment, any other a quote.
        if (length < 0)
            throw DbError(
                QStringLiteral("SQL \"%1\": unterminated %2 at position %3")
                    .arg(sql, sql[pos] == QLatin1Char('/') ? QStringLiteral("comment") : QStringLiteral("quote"))
                    .arg(pos + 1));
        token.text = sql.mid(pos, length);
        tokens.append(token);
        pos += length;
    }
    return tokens;
}

QString unquote(const Token &token)
{
    // Word text is kept as is, and bracketed text loses its brackets. Quoted text loses its quotes
    // and has doubled quotes undone, so "a""b" gives a"b.
    if (token.kind == Token::Word)
        return token.text;
    const QString inner = token.text.mid(1, token.text.size() - 2);
    if (token.kind == Token::Bracket)
        return inner;
    const QString quote = token.text.left(1);
    return QString(inner).replace(quote + quote, quote);
}

QString sqlQuoted(const QString &text, QChar quote)
{
    // Reverses unquote: O'Hara quoted with ' gives 'O''Hara'.
    return quote + QString(text).replace(quote, QString(2, quote)) + quote;
}

bool isKeyword(const Token &token, const char *word)
{
    return token.kind == Token::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &token, const char *text)
{
    return token.kind == Token::Punct && token.text == QLatin1String(text);
}

// Words that end a table reference: they are never taken for an alias.
bool isClauseWord(const Token &token)
{
    static const QSet<QString> words = {"WHERE", "JOIN",    "INNER", "LEFT",  "RIGHT",  "OUTER",    "FULL",
                                        "CROSS", "ON",      "GROUP", "ORDER", "HAVING", "UNION",    "LIMIT",
                                        "USING", "NATURAL", "AS",    "SET",   "EXCEPT", "INTERSECT"};
    // Compared in upper case, so clause words match in any case.
    return token.kind == Token::Word && words.contains(token.text.toUpper());
}

struct TableRef {
    // One table reference from FROM or JOIN; on output its token range is replaced by the table's
    // SQL name.
    int first = 0, last = 0; // token range of the table name
    QString name;            // as written, file name text unquoted
    QString ownName;         // name without a ".db" extension
    QString alias;           // as written; empty when none
    ResolvedTable table;

    // The name the output qualifies columns with.
    QString effectiveAlias() const { return alias.isEmpty() ? ownName : alias; }
};

class Translator {
public:
    Translator(const QString &statement, const TableResolver &resolve)
        : m_sql(statement), m_tokens(tokenize(statement)), m_resolve(resolve)
    {
    }

    TranslatedSql run();

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw DbError(QStringLiteral("SQL \"%1\": %2").arg(m_sql, reason));
    }
    // Index of the first non-space token at or after i, or the token count when there is none.
    int nextSolid(int i) const
    {
        while (i < m_tokens.size() && m_tokens[i].kind == Token::Space)
            ++i;
        return i;
    }
    int prevSolid(int i) const
    {
        while (i >= 0 && m_tokens[i].kind == Token::Space)
            --i;
        return i;
    }
    const Token &at(int i) const
    {
        static const Token none;
        // Out of range gives an empty Space token, so lookahead past either end matches no keyword
        // and no punctuation.
        return i >= 0 && i < m_tokens.size() ? m_tokens[i] : none;
    }

    void findTables();
    int readTableRef(int i);
    void matchParentheses();
    QString output() const;
    QString outputToken(int i) const;
    const TableRef *tableByQualifier(const QString &qualifier) const;
    QVector<InferredColumn> inferColumns() const;
    QVector<InferredColumn> inferItem(int first, int last) const;
    bool fieldAt(int first, int last, FieldDef &def) const;

    QString m_sql;
    QVector<Token> m_tokens;
    // A reference: the resolver must outlive the Translator, as it does inside translateSql.
    const TableResolver &m_resolve;
    QVector<TableRef> m_tables;
    QVector<int> m_match;        // index of the matching parenthesis, -1 elsewhere
    QSet<int> m_blankFalseOpens; // "(" of a NOT ( ... ) whose blank result counts as false
};

TranslatedSql Translator::run()
{
    const int first = nextSolid(0);
    if (!isKeyword(at(first), "SELECT"))
        fail(QStringLiteral("only SELECT statements can be run"));
    // Unbalanced parentheses fail here first. findTables relies on this, since its per-depth stack
    // then never pops its last entry.
    matchParentheses();
    findTables();
    if (m_tables.isEmpty())
        fail(QStringLiteral("no table named"));
    // Every table is resolved before output() and inferColumns(), which both read ref.table.
    for (TableRef &ref : m_tables)
        ref.table = m_resolve(ref.name);
    return {output(), inferColumns()};
}

void Translator::matchParentheses()
{
    // Pairs each "(" with its ")" both ways in m_match using a stack, then marks the "(" that
    // directly follows each NOT.
    m_match.fill(-1, m_tokens.size());
    QVector<int> open;
    for (int i = 0; i < m_tokens.size(); ++i) {
        if (isPunct(m_tokens[i], "(")) {
            open.append(i);
        } else if (isPunct(m_tokens[i], ")")) {
            if (open.isEmpty())
                fail(QStringLiteral("unbalanced \")\""));
            m_match[i] = open.last();
            m_match[open.takeLast()] = i;
        }
    }
    if (!open.isEmpty())
        fail(QStringLiteral("unbalanced \"(\""));
    for (int i = 0; i < m_tokens.size(); ++i)
        if (isKeyword(m_tokens[i], "NOT") && isPunct(at(nextSolid(i + 1)), "("))
            m_blankFalseOpens.insert(nextSolid(i + 1));
}

void Translator::findTables()
{
    // One entry per parenthesis depth, true while that depth is inside a FROM list. In FROM a, b
    // WHERE f(x, y), both a and b are tables, but the commas inside f( ) are not: WHERE closed the
    // list and the parenthesis opened a new depth.
    QVector<bool> inFrom{false};
    bool expectTable = false;
    for (int i = 0; i < m_tokens.size(); ++i) {
        const Token &token = m_tokens[i];
        if (token.kind == Token::Space)
            continue;
        // A table name is the next word that is neither a clause word nor SELECT, or a quoted or
        // bracketed name. So in FROM (SELECT ..., the parenthesis is not read as a table.
        if (expectTable && (token.kind == Token::Quoted || token.kind == Token::Bracket ||
                            (token.kind == Token::Word && !isClauseWord(token) && !isKeyword(token, "SELECT")))) {
            expectTable = false;
            i = readTableRef(i);
            continue;
        }
        expectTable = false;
        if (isPunct(token, "(")) {
            inFrom.append(false);
        } else if (isPunct(token, ")")) {
            inFrom.removeLast();
        } else if (isKeyword(token, "FROM")) {
            inFrom.last() = true;
            expectTable = true;
        } else if (isKeyword(token, "JOIN")) {
            expectTable = true;
        } else if (isPunct(token, ",")) {
            expectTable = inFrom.last();
        } else if (isClauseWord(token)) {
            static const QSet<QString> ends = {"WHERE", "GROUP", "ORDER",  "HAVING",
                                               "UNION", "LIMIT", "EXCEPT", "INTERSECT"};
            // Only these clause words close the FROM list. JOIN, ON and the like keep it open, so
            // later commas still name tables.
            if (ends.contains(token.text.toUpper()))
                inFrom.last() = false;
        }
    }
}

// Reads a table name (quoted, or a word with an optional ".db"-like suffix)
// and its alias; returns the index of the last token read.
int Translator::readTableRef(int i)
{
    // Example: "Orders.db o" gives name Orders.db, ownName Orders and alias o, and returns the
    // index of o.
    TableRef ref;
    ref.first = i;
    ref.last = i;
    ref.name = unquote(m_tokens[i]);
    if (m_tokens[i].kind == Token::Word && isPunct(at(i + 1), ".") && at(i + 2).kind == Token::Word) {
        ref.last = i + 2;
        ref.name += QLatin1Char('.') + m_tokens[i + 2].text;
    }
    ref.ownName = ref.name;
    const int dot = ref.name.lastIndexOf(QLatin1Char('.'));
    // Only a ".db" suffix, in any case, is dropped for ownName; any other dotted suffix stays part
    // of it.
    if (dot > 0 && ref.name.mid(dot).compare(QLatin1String(".db"), Qt::CaseInsensitive) == 0)
        ref.ownName = ref.name.left(dot);
    int last = ref.last;
    int next = nextSolid(last + 1);
    if (isKeyword(at(next), "AS")) {
        last = next;
        next = nextSolid(next + 1);
        // After AS the alias must be a non-clause word, or a quoted or bracketed name; anything
        // else fails.
        if ((at(next).kind != Token::Word || isClauseWord(at(next))) && at(next).kind != Token::Quoted &&
            at(next).kind != Token::Bracket)
            fail(QStringLiteral("alias expected after AS for table \"%1\"").arg(ref.name));
    }
    // Without AS, a double-quoted token is not taken as an alias, but a bracketed one is.
    if ((at(next).kind == Token::Word && !isClauseWord(at(next))) || at(next).kind == Token::Bracket ||
        (at(next).kind == Token::Quoted && isKeyword(at(last), "AS"))) {
        ref.alias = unquote(at(next));
        last = next;
    }
    m_tables.append(ref);
    return last;
}

const TableRef *Translator::tableByQualifier(const QString &qualifier) const
{
    // Effective aliases are tried before the plain names of all tables, so an alias wins over
    // another table whose name matches it.
    for (const TableRef &ref : m_tables)
        if (ref.effectiveAlias().compare(qualifier, Qt::CaseInsensitive) == 0)
            return &ref;
    for (const TableRef &ref : m_tables)
        if (ref.ownName.compare(qualifier, Qt::CaseInsensitive) == 0 ||
            ref.name.compare(qualifier, Qt::CaseInsensitive) == 0)
            return &ref;
    return nullptr;
}

QString Translator::output() const
{
    QString out;
    int next = 0;
    // Relies on m_tables being in token order, as findTables appends them. A table with no alias
    // gets AS and its own name, so qualifiers written with the Paradox name still resolve.
    // Example: FROM Orders.db becomes the quoted sqlName followed by AS "Orders".
    for (const TableRef &ref : m_tables) {
        for (; next < ref.first; ++next)
            out += outputToken(next);
        out += sqlQuoted(ref.table.sqlName, QLatin1Char('"'));
        if (ref.alias.isEmpty())
            out += QStringLiteral(" AS ") + sqlQuoted(ref.ownName, QLatin1Char('"'));
        next = ref.last + 1;
    }
    for (; next < m_tokens.size(); ++next)
        out += outputToken(next);
    return out;
}

QString Translator::outputToken(int i) const
{
    const Token &token = m_tokens[i];
    // A token is a qualifier when a '.' follows and none comes before it, so in a.b.c only a is
    // checked.
    const bool qualifier = isPunct(at(i + 1), ".") && !isPunct(at(i - 1), ".");
    if (qualifier && (token.kind == Token::Word || token.kind == Token::Quoted || token.kind == Token::Bracket)) {
        const TableRef *ref = tableByQualifier(unquote(token));
        // A plain word already equal to the effective alias is kept as written. Other qualifiers,
        // such as the name of a table that has an alias, become the quoted effective alias.
        if (ref && token.kind == Token::Word && ref->effectiveAlias().compare(token.text, Qt::CaseInsensitive) == 0)
            return token.text;
        if (ref)
            return sqlQuoted(ref->effectiveAlias(), QLatin1Char('"'));
    }
    // Double-quoted text is a string here: "abc" goes out as 'abc'.
    if (token.kind == Token::Quoted)
        return sqlQuoted(unquote(token), QLatin1Char('\''));
    // NOT (x) becomes NOT IFNULL((x), 0), so a null condition inside counts as false and the NOT
    // gives true.
    if (m_blankFalseOpens.contains(i))
        return QStringLiteral(" IFNULL((");
    if (isPunct(token, ")") && m_blankFalseOpens.contains(m_match[i]))
        return QStringLiteral("), 0)");
    return token.text;
}

QVector<InferredColumn> Translator::inferColumns() const
{
    // Starts after SELECT and an optional DISTINCT or ALL. A "(" jumps to its match, so commas
    // inside calls and subqueries do not split items.
    int i = nextSolid(nextSolid(0) + 1);
    if (isKeyword(at(i), "DISTINCT") || isKeyword(at(i), "ALL"))
        i = nextSolid(i + 1);
    QVector<InferredColumn> columns;
    int itemStart = i;
    for (; i < m_tokens.size(); ++i) {
        if (isPunct(m_tokens[i], "(")) {
            i = m_match[i];
        } else if (isPunct(m_tokens[i], ",") || isKeyword(m_tokens[i], "FROM")) {
            // Each item is passed without its surrounding spaces. Splitting stops at the first
            // top-level FROM.
            columns += inferItem(itemStart, prevSolid(i - 1));
            itemStart = nextSolid(i + 1);
            if (isKeyword(m_tokens[i], "FROM"))
                break;
        }
    }
    return columns;
}

// A column reference from first to last ("Name", "PH.Name"): its field.
bool Translator::fieldAt(int first, int last, FieldDef &def) const
{
    // Accepts only a bare word or qualifier.word. For a bare name the first table with a matching
    // field wins; a qualified name looks only in the table its qualifier resolves to.
    const bool single = first == last && at(first).kind == Token::Word;
    const bool qualified = last == first + 2 && isPunct(at(first + 1), ".") && at(last).kind == Token::Word;
    if (!single && !qualified)
        return false;
    const QString name = at(last).text;
    for (const TableRef &ref : m_tables) {
        if (qualified && &ref != tableByQualifier(unquote(at(first))))
            continue;
        for (const FieldDef &field : ref.table.fields)
            if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
                def = field;
                return true;
            }
    }
    return false;
}

QVector<InferredColumn> Translator::inferItem(int first, int last) const
{
    if (isPunct(at(last), "*")) {
        QVector<InferredColumn> all;
        // A star gives every field of all tables, or of one table for q.*. An unknown qualifier
        // falls back to all tables.
        const TableRef *only = last > first ? tableByQualifier(unquote(at(first))) : nullptr;
        for (const TableRef &ref : m_tables)
            if (!only || only == &ref)
                for (const FieldDef &field : ref.table.fields)
                    all.append({true, field});
        return all;
    }
    // Drop the alias: "expr AS name" or "expr name".
    const int beforeLast = prevSolid(last - 1);
    // Example: "Amount AS Total" and "Amount Total" both leave Amount, and "SUM(x) s" leaves
    // SUM(x). "a + b" keeps b, since '+' comes before it.
    if (beforeLast >= first && isKeyword(at(beforeLast), "AS"))
        last = prevSolid(beforeLast - 1);
    else if (beforeLast >= first && at(last).kind == Token::Word &&
             (at(beforeLast).kind != Token::Punct || isPunct(at(beforeLast), ")")))
        last = beforeLast;
    InferredColumn column;
    const Token &head = at(first);
    // A lone literal: text gives alpha of its unquoted length, at least 1. A number gives Long
    // without '.' or an exponent, else Number.
    if (first == last && (head.kind == Token::Quoted || head.kind == Token::Text)) {
        column = {true, {QString(), FieldType::Alpha, qMax(1, int(unquote(head).size()))}};
    } else if (first == last && head.kind == Token::Number) {
        const bool integer =
            !head.text.contains(QLatin1Char('.')) && !head.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        column = {true, integer ? FieldDef{QString(), FieldType::Long, 4} : FieldDef{QString(), FieldType::Number, 8}};
    } else if (fieldAt(first, last, column.def)) {
        column.known = true;
    } else if (head.kind == Token::Word && isPunct(at(nextSolid(first + 1)), "(") &&
               m_match[nextSolid(first + 1)] == last) {
        const QString function = head.text.toUpper();
        int argFirst = nextSolid(nextSolid(first + 1) + 1);
        if (isKeyword(at(argFirst), "DISTINCT"))
            argFirst = nextSolid(argFirst + 1);
        FieldDef arg;
        const bool argIsField = fieldAt(argFirst, prevSolid(last - 1), arg);
        if (function == "COUNT") {
            column = {true, {QString(), FieldType::Long, 4}};
        } else if (function == "AVG") {
            column = {true, {QString(), FieldType::Number, 8}};
        } else if ((function == "MIN" || function == "MAX") && argIsField) {
            column = {true, arg};
        } else if (function == "SUM" && argIsField) {
            if (isIntegerType(arg.type))
                arg = {QString(), FieldType::Long, 4};
            else if (arg.type != FieldType::Money)
                arg = {QString(), FieldType::Number, 8};
            column = {true, arg};
        }
    }
    return {column};
}

} // namespace

// Throws DbError naming the statement for bad tokens or parentheses, a statement that is not a
// SELECT, or no table; errors from the resolver pass through.
TranslatedSql translateSql(const QString &statement, const TableResolver &resolve)
{
    return Translator(statement, resolve).run();
}

} // namespace db
