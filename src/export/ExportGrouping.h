#pragma once

// The export's grouping statements answered straight from the project's table files: the
// rows, their order and their sums exactly as the SQL path gives them, without loading the
// tables into SQLite. Tables in a layout this path does not know are left to the SQL path.

#include "export/ExportQueries.h"
#include "paradox/TableColumns.h"
#include "sql/MemoryDataset.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The columns the direct grouping decodes whole, by table file name; the cost lines are read
// through once for the statements grouped together and not kept.
const QHash<QString, QVector<db::TableColumns::Want>> &groupingTableColumns();

// Takes the rows of a statement one at a time, as they are made.
class GroupedRowSink {
public:
    virtual ~GroupedRowSink() = default;
    // Before the first row: the rows' fields, their code page and how many rows follow.
    virtual void start(const db::FieldList &fields, int codePage, int count) = 0;
    // One row, which the sink may move away.
    virtual void take(QVector<QVariant> &row) = 0;
};

class ExportGrouping {
public:
    explicit ExportGrouping(QString projectPath);
    ~ExportGrouping();
    ExportGrouping(const ExportGrouping &) = delete;
    ExportGrouping &operator=(const ExportGrouping &) = delete;

    // The rows of the statement of kind and level, kept to the phases as the phase filter
    // keeps them (every row for no phase). Null when a table is missing, cannot be read or
    // is not in the layout known here, or a phase id is not a plain number: the SQL path
    // then answers, or reports why it cannot.
    std::unique_ptr<db::MemoryDataset> rows(GroupKind kind, int level, const QStringList &phaseIds);
    // The same rows handed to sink one at a time, none kept; false where rows() gives null.
    bool makeRows(GroupKind kind, int level, const QStringList &phaseIds, GroupedRowSink &sink);
    // How many rows rows() gives for the same statement, counted before any row is built; -1
    // where rows() gives null. The groups are kept for rows().
    int rowCount(GroupKind kind, int level, const QStringList &phaseIds);

    struct Statement {
        GroupKind kind;
        int level;
    };
    // Groups the statements on the phases in one pass over the cost lines, kept for rowCount()
    // and rows(); those this path cannot answer are noted so, not tried again. The tables read
    // are let go once grouped.
    void groupTogether(const QVector<Statement> &statements, const QStringList &phaseIds);
    // Reads the tables the statements join besides the cost lines, as groupTogether would: a
    // grouping moved to another thread after it finds them decoded, taken from this thread's
    // table read scope where it holds them.
    void readTables(const QVector<Statement> &statements);

private:
    struct Grouped;
    std::shared_ptr<Grouped> grouped(GroupKind kind, int level, const QStringList &phaseIds);
    const db::TableColumns *table(const QString &name);

    QString m_projectPath;
    // Decoded while statements are grouped, by file name; a null entry is a table this path
    // cannot use.
    QHash<QString, std::shared_ptr<const db::TableColumns>> m_tables;
    // Counted and not yet made rows, by statement and phases; null for a statement this path
    // cannot answer.
    QHash<QString, std::shared_ptr<Grouped>> m_grouped;
};
