#include "gui/AppForms.h"
#include "gui/WidgetUi.h"
#include "settings/VersionInfo.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char *const Usage = R"(usage: tocrewmint [TITLE]
Starts toCrewmint: the login and the open dialog, or the project of that title at once.
  -h, --help     this text
  --version      the version
Environment: TOCREWMINT_HOME (one folder for the settings, DEBUG.LOG and the default inbox),
QUARVEX_REGISTRY, WINEPREFIX (the registry file that names the quarvex data folder).
See tocrewmint(1).
)";

// "--help" and "--version" are answered before any window opens or any file is
// written, and are never taken as a project's title. -1 when neither was asked.
int answerInfoOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tocrewmint %s\n", qPrintable(TVersionInfo::value(QStringLiteral("FileVersion"))));
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = answerInfoOption(argc, argv); answered >= 0)
        return answered;
    // A write past the file-size limit then fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ToCrewmint"));
    QApplication::setApplicationVersion(TVersionInfo::value(QStringLiteral("FileVersion")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tocrewmint.ToCrewmint"));
    WidgetUi ui;
    Ui::install(&ui);
    std::unique_ptr<AppForms> forms = startApplication(QApplication::arguments().mid(1));
    forms->showMainWindow();
    const int result = app.exec();
    forms.reset();
    Ui::install(nullptr);
    return result;
}
