#include "settings/AboutMemo.h"

#include "env/QuarvexRec.h"
#include "platform/LocaleFormat.h"
#include "settings/Settings.h"

namespace {

QString field(const QString &name, const QString &value)
{
    return QLatin1Char('\t') + name + QLatin1Char('\t') + value;
}

QStringList loggingLines()
{
    QStringList lines{QStringLiteral("Logging"), field(QStringLiteral("Include Milestones"), yesNo(AppRec.INCMILELOG))};
    if (AppRec.INCMILELOG && AppRec.MILEINDEX >= 0 && AppRec.MILEINDEX <= 7)
        lines << QStringLiteral("\tMilestone\t\tM") + QString::number(AppRec.MILEINDEX + 1) + QStringLiteral(": ") +
                     QuarvexRec.Labels.Mile.at(AppRec.MILEINDEX + 1);
    lines << field(QStringLiteral("Include Reference"), yesNo(AppRec.INCREFLOG));
    return lines;
}

} // namespace

QStringList aboutMemoLines()
{
    QStringList lines{QString(),
                      QStringLiteral("Application"),
                      field(QStringLiteral("Connect"), AppRec.ProgramFolder),
                      field(QStringLiteral("TEMP"), AppRec.myTemp),
                      field(QStringLiteral("PRIV"), AppRec.myPriv),
                      QString(),
                      QStringLiteral("quarvex"),
                      field(QStringLiteral("Data"), QuarvexRec.DataPath),
                      field(QStringLiteral("User"), QuarvexRec.UserName),
                      QString()};
    lines << loggingLines();
    lines << QString() << QStringLiteral("My file") << field(QStringLiteral("Project"), QuarvexRec.ProjectName)
          << field(QStringLiteral("Folder"), QuarvexRec.ProjectPath) << QString() << QStringLiteral("Crewmint")
          << field(QStringLiteral("Inbox"), AppRec.Inbox) << QString()
          << field(QStringLiteral("Show Headers"), yesNo(AppRec.showHeader))
          << field(QStringLiteral("Show Activity"), yesNo(AppRec.showActivity))
          << field(QStringLiteral("Show Materials"), yesNo(AppRec.showMaterial)) << QString()
          << QStringLiteral("Detail grouping")
          << field(QStringLiteral("Tasks by"), collapseTasksText(AppRec.COLLAPSETASKS))
          << field(QStringLiteral("Materials by"), collapseMaterialsText(AppRec.COLLAPSEMATERIALS));
    return lines;
}
