// The direct column reading of a project table, and on top of it the export grouping,
// whose rows must be those of the same statement run through SQLite.
//
// The input is one table file. It is read with the columns of each table the grouping
// reads; when a project folder is named by FUZZ_PROJECT, the input also takes the place
// of the first table whose columns it has in a copy of that project, and the grouping of
// one kind and level (chosen by the input's size) is compared with the statement's rows.
#include "FuzzInput.h"

#include "export/ExportGrouping.h"
#include "paradox/DbError.h"
#include "paradox/TableFiles.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A copy of the FUZZ_PROJECT folder's files, made once; empty without one.
QString projectCopy()
{
    static const QString folder = [] {
        const QString source = qEnvironmentVariable("FUZZ_PROJECT");
        if (source.isEmpty())
            return QString();
        static QTemporaryDir copy;
        for (const QString &name : QDir(source).entryList(QDir::Files))
            if (!QFile::copy(source + QLatin1Char('/') + name, copy.filePath(name)))
                std::abort(); // the copy itself failed: not a finding about the code under test
        return copy.path();
    }();
    return folder;
}

// The first table (by name) whose columns the input has, after checking each reading.
QString readAsEachTable(const QString &path)
{
    QStringList names = groupingTableColumns().keys();
    std::sort(names.begin(), names.end());
    QString first;
    for (const QString &name : names) {
        try {
            const auto table = db::TableColumns::read(path, groupingTableColumns().value(name));
            if (!table)
                continue;
            for (const db::TableColumns::Column &c : table->columns)
                if (std::max({qsizetype(c.keys.size()), qsizetype(c.numbers.size()), c.texts.size(),
                              qsizetype(c.letters.size())}) != table->rowCount)
                    std::abort(); // every column has one value a row
            if (first.isEmpty())
                first = name;
        } catch (const db::DbError &) {
        }
    }
    return first;
}

// Doubles bit for bit, everything else by value and type.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() != QMetaType::Double)
        return a == b;
    const double x = a.toDouble(), y = b.toDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool sameRows(db::Dataset &direct, db::Dataset &sql)
{
    if (direct.fields() != sql.fields() || direct.recordCount() != sql.recordCount())
        return false;
    for (direct.first(), sql.first(); !sql.eof(); direct.next(), sql.next())
        for (int f = 0; f < sql.fields().size(); ++f)
            if (!sameValue(direct.value(f), sql.value(f)))
                return false;
    return true;
}

// The grouping against the statement; a difference, or rows where SQLite refuses, is a finding.
void compareGrouping(const QString &folder, GroupKind kind, int level)
{
    const std::unique_ptr<db::MemoryDataset> direct = ExportGrouping(folder).rows(kind, level, {});
    db::Query query;
    query.setDatabaseName(folder);
    query.setSql(groupingQuery(kind, level));
    bool refused = false;
    try {
        query.open();
    } catch (const db::DbError &) {
        refused = true;
    }
    const bool same = !direct || (!refused && sameRows(*direct, query));
    query.close();
    db::Session::defaultSession().dropConnections(); // the next input may keep the file's size and time
    if (!same)
        std::abort();
}

// Puts the input in the place of a table of the project copy, and the table back afterwards.
class TableSwap {
public:
    TableSwap(const QString &path, const QByteArray &input) : m_path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            std::abort();
        m_original = file.readAll();
        rewrite(input);
    }
    ~TableSwap() { rewrite(m_original); }

private:
    void rewrite(const QByteArray &bytes)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }

    QString m_path;
    QByteArray m_original;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString table = readAsEachTable(fuzzInputFile(data, size, QStringLiteral("fuzz.db")));
    const QString folder = projectCopy();
    const QString replaced = folder.isEmpty() || table.isEmpty() ? QString() : db::findTableFile(folder, table);
    if (replaced.isEmpty())
        return 0;
    const TableSwap swap(replaced, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    compareGrouping(folder, size % 2 ? GroupKind::Materials : GroupKind::Tasks, int(size / 2 % 3));
    return 0;
}
