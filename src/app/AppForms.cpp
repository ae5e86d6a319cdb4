/*
 * Creates the main window and every dialog, owns them for the whole run, and wires the Preferences
 * menu entry of the main window to the preferences dialog. startApplication wraps the creation in
 * two debug log lines and hands ownership to the caller.
 */
#include "app/AppForms.h"

#include "app/ToCrewmintMain.h"
#include "env/DebugLog.h"
#include "env/Login.h"
#include "export/ExportCSVFrm.h"
#include "project/OpenProject.h"
#include "settings/About.h"
#include "settings/Preferences.h"

#include <QAction>

AppForms::AppForms()
    : ToCrewmintMainFrm(std::make_unique<TToCrewmintMainFrm>()), LoginFrm(std::make_unique<TLoginFrm>()),
      OpenProjectFrm(std::make_unique<TOpenProjectFrm>()), PreferencesFrm(std::make_unique<TPreferencesFrm>()),
      ExportCSVFrm(std::make_unique<TExportCSVFrm>()), AboutFrm(std::make_unique<TAboutFrm>())
{
    // The preferences dialog is the connection's context object, so the handler is disconnected
    // once that dialog is destroyed and never runs on a dead dialog.
    QObject::connect(ToCrewmintMainFrm->mnuEditPref, &QAction::triggered, PreferencesFrm.get(),
                     [this] { editPreferences(*PreferencesFrm); });
}

AppForms::~AppForms()
{
    // The dialogs are released one by one, before the main window, so the order of destruction is
    // fixed here rather than by the order the members are declared in.
    AboutFrm.reset();
    ExportCSVFrm.reset();
    PreferencesFrm.reset();
    OpenProjectFrm.reset();
    LoginFrm.reset();
    ToCrewmintMainFrm.reset();
}

std::unique_ptr<AppForms> startApplication()
{
    // The two log lines bracket the construction of all the forms, so a hang or crash while
    // building a form shows up between them in the log.
    DebugLog(QStringLiteral(">>---ToCrewmint Loading"));
    auto forms = std::make_unique<AppForms>();
    DebugLog(QStringLiteral(">>---ToCrewmint Run"));
    return forms;
}
