#pragma once

#include "env/QuarvexContext.h"
#include "settings/Settings.h"

#include <QStringList>

#include <memory>

class TToCrewmintMainFrm;
class TLoginFrm;
class TOpenProjectFrm;
class TPreferencesFrm;
class ExportRunDialog;
class TAboutFrm;
class AltKeyGuard;

// The program's settings and quarvex's context, read at start, and the six forms,
// created once at start in this order and destroyed at exit in the reverse order.
struct AppForms {
    explicit AppForms(const QStringList &arguments = {});
    ~AppForms();

    void showMainWindow();

    AppSettings settings;
    QuarvexContext context;

    std::unique_ptr<TToCrewmintMainFrm> ToCrewmintMainFrm;
    std::unique_ptr<TLoginFrm> LoginFrm;
    std::unique_ptr<TOpenProjectFrm> OpenProjectFrm;
    std::unique_ptr<TPreferencesFrm> PreferencesFrm;
    std::unique_ptr<ExportRunDialog> exportRunDialog;
    std::unique_ptr<TAboutFrm> AboutFrm;
    // Installed on the application while the forms live.
    std::unique_ptr<AltKeyGuard> altKeys;
};

// The main block up to the message loop: logs the loading line, creates the
// forms and logs the run line. arguments: the command line without the program.
std::unique_ptr<AppForms> startApplication(const QStringList &arguments = {});
