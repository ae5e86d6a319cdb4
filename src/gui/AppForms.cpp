/*
 * Creates the program's settings, the quarvex context and the forms in the member order of
 * AppForms. It hands the five dialogs to the main window and installs the Alt-key filter on the
 * whole application. The destructor releases the members in reverse, filter first and main window
 * last. The export dialog is built with the main window as its argument, so the main window
 * outlives it. startApplication registers the resources and sets the icon before any form exists.
 */
#include "gui/AppForms.h"

#include "env/DebugLog.h"
#include "gui/About.h"
#include "gui/AltKeyGuard.h"
#include "gui/ExportRunDialog.h"
#include "gui/Login.h"
#include "gui/OpenProject.h"
#include "gui/Preferences.h"
#include "gui/ToCrewmintMain.h"
#include "platform/Folders.h"
#include "platform/SystemConfig.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QIcon>

namespace {
// quarvex's context as the registry gives it; a value of the wrong kind is shown.
QuarvexContext shownStartupContext()
{
    // startupContext reports a problem through error; the context it returns is still used, after
    // the message has been shown as an error.
    QString error;
    QuarvexContext context = startupContext(error);
    if (!error.isEmpty())
        Ui::current().error(error);
    return context;
}
} // namespace

// Member initialisers run in declaration order, so settings and context exist before the forms
// that are built from them.
AppForms::AppForms(const QStringList &arguments)
    : settings(startupSettings()), context(shownStartupContext()),
      ToCrewmintMainFrm(std::make_unique<TToCrewmintMainFrm>(settings, context)),
      LoginFrm(std::make_unique<TLoginFrm>()), OpenProjectFrm(std::make_unique<TOpenProjectFrm>(context)),
      PreferencesFrm(std::make_unique<TPreferencesFrm>(settings, context.labels)),
      exportRunDialog(std::make_unique<ExportRunDialog>(ToCrewmintMainFrm.get())),
      AboutFrm(std::make_unique<TAboutFrm>()), altKeys(std::make_unique<AltKeyGuard>())
{
    // The data folder chosen last in the open dialog, unless one is named for this start.
    if (dataSetting().isEmpty() && folderExists(settings.dataFolder + QStringLiteral("/System")))
        context.dataPath = settings.dataFolder;
    // The filter sits on the application object, so it sees key presses for every widget of every
    // form.
    QApplication::instance()->installEventFilter(altKeys.get());
    // The main window receives the dialogs as raw pointers; AppForms keeps ownership of them.
    ToCrewmintMainFrm->setDialogs(
        {LoginFrm.get(), OpenProjectFrm.get(), PreferencesFrm.get(), exportRunDialog.get(), AboutFrm.get()});
    ToCrewmintMainFrm->setArguments(arguments);
}

void AppForms::showMainWindow() { ToCrewmintMainFrm->show(); }

AppForms::~AppForms()
{
    altKeys.reset(); // a filter takes itself off the application when it goes
    AboutFrm.reset();
    exportRunDialog.reset();
    PreferencesFrm.reset();
    OpenProjectFrm.reset();
    LoginFrm.reset();
    ToCrewmintMainFrm.reset();
}

std::unique_ptr<AppForms> startApplication(const QStringList &arguments)
{
    // The resources must be registered before the icon is loaded from ":/icon.png".
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    debugLog(QStringLiteral(">>---ToCrewmint Loading"));
    // Ownership passes to the caller; releasing the returned pointer destroys the forms in the
    // destructor's order.
    auto forms = std::make_unique<AppForms>(arguments);
    debugLog(QStringLiteral(">>---ToCrewmint Run"));
    return forms;
}
