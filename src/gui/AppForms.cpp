#include "gui/AppForms.h"

#include "env/DebugLog.h"
#include "gui/About.h"
#include "gui/ExportCSVFrm.h"
#include "gui/Login.h"
#include "gui/OpenProject.h"
#include "gui/Preferences.h"
#include "gui/ToCrewmintMain.h"

#include <QApplication>
#include <QIcon>

AppForms::AppForms(const QStringList &arguments)
    : ToCrewmintMainFrm(std::make_unique<TToCrewmintMainFrm>()), LoginFrm(std::make_unique<TLoginFrm>()),
      OpenProjectFrm(std::make_unique<TOpenProjectFrm>()), PreferencesFrm(std::make_unique<TPreferencesFrm>()),
      ExportCSVFrm(std::make_unique<TExportCSVFrm>()), AboutFrm(std::make_unique<TAboutFrm>())
{
    ToCrewmintMainFrm->setDialogs(
        {LoginFrm.get(), OpenProjectFrm.get(), PreferencesFrm.get(), ExportCSVFrm.get(), AboutFrm.get()});
    ToCrewmintMainFrm->setArguments(arguments);
}

void AppForms::showMainWindow() { ToCrewmintMainFrm->show(); }

AppForms::~AppForms()
{
    AboutFrm.reset();
    ExportCSVFrm.reset();
    PreferencesFrm.reset();
    OpenProjectFrm.reset();
    LoginFrm.reset();
    ToCrewmintMainFrm.reset();
}

std::unique_ptr<AppForms> startApplication(const QStringList &arguments)
{
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    DebugLog(QStringLiteral(">>---ToCrewmint Loading"));
    auto forms = std::make_unique<AppForms>(arguments);
    DebugLog(QStringLiteral(">>---ToCrewmint Run"));
    return forms;
}
