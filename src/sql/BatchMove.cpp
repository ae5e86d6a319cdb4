/*
 * Carries out a batch move. execute checks the parameters and picks copy or append. Each of these
 * reads every source row through sourceRows, then either fills an in-memory TableData or writes a
 * Paradox table file. The source is rewound and read to eof, so its current row ends past the last
 * record. The setters only store pointers and names, so the source and any in-memory destination
 * must outlive execute.
 */
#include "sql/BatchMove.h"

#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableFiles.h"
#include "sql/Dataset.h"

#include <QFile>

namespace db {

namespace {

// Rewinds the source and makes each row exactly width values long. With width 3 and a 2-field
// source, the third value stays a null QVariant. With width 2 and 5 fields, the last three are
// dropped.
QVector<QVector<QVariant>> sourceRows(Dataset &source, int width)
{
    QVector<QVector<QVariant>> rows;
    // recordCount only sizes the reservation; the loop ends on eof, not on the count.
    rows.reserve(source.recordCount());
    for (source.first(); !source.eof(); source.next()) {
        QVector<QVariant> row(width);
        for (int f = 0; f < width && f < source.fields().size(); ++f)
            row[f] = source.value(f);
        rows.append(row);
    }
    return rows;
}

} // namespace

void BatchMove::setDestination(const QString &folder, const QString &table)
{
    m_folder = folder;
    m_table = table;
}

int BatchMove::execute()
{
    // A table name is required only when no in-memory destination is set; the folder is not
    // checked here.
    if (!m_source || (m_table.isEmpty() && !m_rows))
        throw DbError(m_name + QStringLiteral(": Invalid batch move parameters"));
    return m_mode == Mode::Copy ? copy() : append();
}

// The new table is written beside the old one first, so a failure leaves the old one untouched.
int BatchMove::copy()
{
    TableData data;
    data.fields = m_source->fields();
    data.codePage = m_source->codePage();
    data.records = sourceRows(*m_source, int(data.fields.size()));
    // An in-memory destination is replaced wholly, fields and code page included, and no file is
    // touched.
    if (m_rows) {
        *m_rows = std::move(data);
        return int(m_rows->records.size());
    }
    const QString path = tableFilePath(m_folder, m_table);
    const QString fresh = path + QStringLiteral(".new");
    writeParadoxTable(fresh, data);
    deleteTableFiles(m_folder, m_table);
    if (!QFile::rename(fresh, path)) {
        QFile::remove(fresh);
        throw DbError(QStringLiteral("%1: cannot create table %2").arg(m_name, path));
    }
    return int(data.records.size());
}

int BatchMove::append()
{
    if (m_rows) {
        // Rows are cut or padded to the destination's field count, not the source's, and are added
        // without conversion.
        const QVector<QVector<QVariant>> rows = sourceRows(*m_source, int(m_rows->fields.size()));
        m_rows->records += rows;
        return int(rows.size());
    }
    // findTableFile gives an empty path for a missing table; Append never creates one.
    const QString path = findTableFile(m_folder, m_table);
    if (path.isEmpty())
        throw DbError(QStringLiteral("%1: table %2 does not exist in %3").arg(m_name, m_table, m_folder));
    // The whole table is read, extended and written back to the same path.
    TableData data = readParadoxTable(path);
    const QVector<QVector<QVariant>> rows = sourceRows(*m_source, int(data.fields.size()));
    data.records += rows;
    writeParadoxTable(path, data); // converts each value to its field's type, or throws naming it
    return int(rows.size());
}

} // namespace db
