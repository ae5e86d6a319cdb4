// make-demo-data DIR [--scale N] [--variety N]: writes the demo quarvex data folder into DIR, for make run,
// the benchmarks and manual checks. Existing tables of the same names are replaced.

#include "DemoData.h"

#include "fixtures/QuarvexFixture.h"
#include "paradox/DbError.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// Upper bound for both --scale and --variety, quoted in the usage text and in the error message.
constexpr int maxScale = 1000000;

const char usage[] = "usage: make-demo-data DIR [--scale N] [--variety N]\n"
                     "  writes a quarvex data folder (System and Projects) into DIR;\n"
                     "  --scale N adds the project TOWER with N line items and 4N cost lines (N from 1 to 1000000)\n"
                     "  --variety N adds the project CIVIC with N line items and 4N cost lines of realistic variety:\n"
                     "              2,000 products and 3,000 materials in 200 categories (N from 1 to 1000000)\n";

// The result of parsing; once error is set, the loop stops, and main checks the error before help,
// so a bad argument wins over -h.
struct Arguments {
    QString folder;
    int scale = 0;
    int variety = 0;
    bool help = false;
    QString error; // empty when the arguments are good
};

// Returns the number, or 0 for text that is not an integer or lies outside 1 to maxScale, such as
// "0", "abc" or "1000001"; the 0 doubles as the error signal.
int parseScale(const QString &text)
{
    bool ok = false;
    const int scale = text.toInt(&ok);
    return ok && scale >= 1 && scale <= maxScale ? scale : 0;
}

Arguments parseArguments(const QStringList &args)
{
    Arguments parsed;
    for (int i = 0; i < args.size() && parsed.error.isEmpty(); ++i) {
        const QString &arg = args[i];
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
        } else if (arg == "--scale" || arg == "--variety") {
            // The next argument is taken as the value whatever it is, so "--scale --variety" fails
            // on the value "--variety"; a repeated option overrides the earlier one.
            const QString value = i + 1 < args.size() ? args[++i] : QString();
            (arg == "--scale" ? parsed.scale : parsed.variety) = parseScale(value);
            if (parseScale(value) == 0)
                parsed.error = QString("%1 needs a whole number from 1 to %2").arg(arg).arg(maxScale) +
                               (value.isEmpty() ? QString() : QString(", not \"%1\"").arg(value));
        } else if (arg.startsWith('-')) {
            parsed.error = QString("unknown option \"%1\"").arg(arg);
        } else if (parsed.folder.isEmpty()) {
            parsed.folder = arg;
        } else {
            parsed.error = QString("one data folder only, not also \"%1\"").arg(arg);
        }
    }
    // Help alone needs no folder; any other run without one is an error.
    if (parsed.error.isEmpty() && parsed.folder.isEmpty() && !parsed.help)
        parsed.error = "no data folder given";
    return parsed;
}

// Lists the projects in addDemoData's order, with the folder as an absolute path.
void printSummary(QTextStream &out, const QString &folder, const QVector<DemoProject> &projects)
{
    out << "Demo data written to " << QFileInfo(folder).absoluteFilePath() << "\n";
    for (const DemoProject &p : projects) {
        out << "  " << p.shortName << "\t" << p.longName << "\t" << p.lineItems << " line items, " << p.costLines
            << " cost lines" << (p.reserved ? " (reserved library, hidden)" : "") << "\n";
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Arguments parsed = parseArguments(args);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Bad arguments exit with 2 and the usage text on stderr; help exits with 0 and prints to
    // stdout.
    if (!parsed.error.isEmpty()) {
        err << "make-demo-data: " << parsed.error << "\n" << usage;
        return 2;
    }
    if (parsed.help) {
        out << usage;
        return 0;
    }
    // All data goes into the fixture before the one write call; a DbError from any of these steps
    // exits with 1 and prints no summary.
    try {
        QuarvexFixture fixture(parsed.folder);
        const QVector<DemoProject> projects = addDemoData(fixture, parsed.scale, parsed.variety);
        fixture.write();
        printSummary(out, parsed.folder, projects);
    } catch (const db::DbError &e) {
        err << "make-demo-data: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
