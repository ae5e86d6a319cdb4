#pragma once

#include "db/FieldType.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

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

    struct Node;

private:
    // "(F=1) OR (F=7) OR ...": one field against numbers, answered by a set look-up where
    // the row's value is a number.
    struct NumberSet;
    static std::shared_ptr<const NumberSet> numberSetOf(const Node &root);

    std::shared_ptr<const Node> m_root;
    std::shared_ptr<const NumberSet> m_numbers;
};

} // namespace db
