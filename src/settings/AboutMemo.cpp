/*
 * Builds the about box's memo as lines of text: headings stand alone, and each value is tab, name,
 * tab, value. Blank strings separate the sections. The logging section adds the chosen milestone's
 * label only when milestone logging is on and the index is in range.
 */
#include "settings/AboutMemo.h"

#include "env/QuarvexContext.h"
#include "platform/LocaleFormat.h"
#include "settings/Settings.h"

namespace {

QString field(const QString &name, const QString &value)
{
    // For example, field("Data", "C:/q") gives "\tData\tC:/q".
    return QLatin1Char('\t') + name + QLatin1Char('\t') + value;
}

QStringList loggingLines(const AppSettings &settings, const QuarvexLabels &labels)
{
    QStringList lines{QStringLiteral("Logging"),
                      field(QStringLiteral("Include Milestones"), yesNo(settings.stampMilestone))};
    // Indices 0 to 7 show M1 to M8, and labels.Mile is read at index + 1. Index 0 gives "M1: "
    // followed by Mile.at(1), and a negative or larger index adds no line. This line has two tabs
    // before the value, unlike field.
    if (settings.stampMilestone && settings.milestoneIndex >= 0 && settings.milestoneIndex <= 7)
        lines << QStringLiteral("\tMilestone\t\tM") + QString::number(settings.milestoneIndex + 1) +
                     QStringLiteral(": ") + labels.Mile.at(settings.milestoneIndex + 1);
    lines << field(QStringLiteral("Include Reference"), yesNo(settings.stampReference));
    return lines;
}

} // namespace

QStringList aboutMemoLines(const AppSettings &settings, const QuarvexContext &context, const QString &projectName,
                           const QString &projectPath)
{
    // The empty first string gives a blank line at the memo's top.
    QStringList lines{QString(),
                      QStringLiteral("Application"),
                      field(QStringLiteral("Connect"), settings.programFolder),
                      field(QStringLiteral("TEMP"), settings.scratchFolder),
                      field(QStringLiteral("PRIV"), settings.privateFolder),
                      QString(),
                      QStringLiteral("quarvex"),
                      field(QStringLiteral("Data"), context.dataPath),
                      field(QStringLiteral("User"), context.userName),
                      QString()};
    lines << loggingLines(settings, context.labels);
    lines << QString() << QStringLiteral("My file") << field(QStringLiteral("Project"), projectName)
          << field(QStringLiteral("Folder"), projectPath) << QString() << QStringLiteral("Crewmint")
          << field(QStringLiteral("Inbox"), settings.inbox) << QString()
          << field(QStringLiteral("Show Headers"), yesNo(settings.showHeader))
          << field(QStringLiteral("Show Activity"), yesNo(settings.tasks))
          << field(QStringLiteral("Show Materials"), yesNo(settings.materials)) << QString()
          << QStringLiteral("Detail grouping")
          << field(QStringLiteral("Tasks by"), collapseTasksText(int(settings.tasksBy)))
          << field(QStringLiteral("Materials by"), collapseMaterialsText(int(settings.materialsBy)));
    return lines;
}
