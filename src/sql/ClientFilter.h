#pragma once

#include "paradox/FieldType.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <unordered_map>

namespace db {

// A row filter applied on the client side of a dataset, as in
// "(PhaseID=12) OR (PhaseID=15)" or "Link_Phs=7": comparisons (= <> < > <= >=)
// of fields and constants (numbers, 'text', "text"), AND, OR, NOT and
// parentheses. Field names compare without case. A blank value satisfies no
// comparison. An empty text accepts every row. Parentheses and NOT nest at
// most MaxNesting levels.
class ClientFilter {
public:
    static constexpr int MaxNesting = 200;

    // Throws DbError naming the expression and the position or field at fault.
    static ClientFilter parse(const QString &text, const FieldList &fields);

    bool accepts(const QVector<QVariant> &row) const;
    bool isEmpty() const { return !m_root; }

    // The field of a filter that is one field equal to one of some numbers ("F=7",
    // "(F=1) OR (F=7) OR ..."); -1 for any other filter.
    int numberSetField() const;
    // The records the filter accepts, in record order; index, made on the records for
    // numberSetField(), answers such a filter without reading every record.
    class NumberIndex;
    QVector<int> acceptedRows(const QVector<QVector<QVariant>> &records, const NumberIndex *index = nullptr) const;

    struct Node;

private:
    // One field against numbers, answered by a set look-up where the row's value is a number.
    struct NumberSet;
    static std::shared_ptr<const NumberSet> numberSetOf(const Node &root);

    std::shared_ptr<const Node> m_root;
    std::shared_ptr<const NumberSet> m_numbers;
};

// The records of a table by the number value of one field; those whose value there is
// not a number are listed apart, for the filter to judge one by one.
class ClientFilter::NumberIndex {
public:
    NumberIndex(const QVector<QVector<QVariant>> &records, int field);
    int field() const { return m_field; }

private:
    friend class ClientFilter;
    int m_field;
    std::unordered_map<double, QVector<int>> m_rows; // no NaN, no negative zero
    QVector<int> m_others;
};

} // namespace db
