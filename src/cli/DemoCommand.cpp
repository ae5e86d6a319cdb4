/*
 * Writes the demo data into a new or empty folder, then prints its projects and ready-to-paste
 * next commands. Hidden entries count in the emptiness test, so a folder holding only a dot-file
 * is refused, while a folder that does not exist passes. The fixture gathers the demo data and
 * write() puts it on disk; a db::DbError from any of these steps becomes ExitFailed.
 */
#include "cli/DemoCommand.h"

#include "DemoData.h"
#include "cli/CliProject.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/DbError.h"

#include <QDir>
#include <QFileInfo>

int runDemoCommand(const QString &folder, QTextStream &out, QTextStream &err)
{
    // Made absolute so that the printed commands work from any working directory.
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (QFileInfo(path).exists() && !QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return cliFailure(err, ExitUsage,
                          QStringLiteral("\"%1\" is not an empty folder; the demo data goes into a new one").arg(path));
    QVector<DemoProject> projects;
    try {
        QuarvexFixture fixture(path);
        projects = addDemoData(fixture);
        fixture.write();
    } catch (const db::DbError &e) {
        return cliFailure(err, ExitFailed, QStringLiteral("the demo data could not be written: ") + e.message());
    }
    out << "Demo data written to " << path << '\n';
    for (const DemoProject &project : projects)
        if (!project.reserved)
            out << "  " << project.longName << " (" << project.lineItems << " line items)\n";
    // Single-quoted for a shell, with each ' written as '\'' so that /tmp/it's becomes
    // '/tmp/it'\''s'.
    const QString data = QStringLiteral("--data '%1'").arg(QString(path).replace('\'', QStringLiteral("'\\''")));
    out << "Next:\n  tocrewmint-cli " << data << " projects\n  tocrewmint-cli " << data
        << " export \"Hill Street Offices\" --pending\n";
    return ExitOk;
}
