#include "gui/AppForms.h"
#include "gui/WidgetUi.h"
#include "settings/VersionInfo.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char *const Usage = R"(usage: tocrewmint [--] [TITLE]
Starts toCrewmint: the login and the open dialog, or the project of that title at once.
  -h, --help     this text
  --version      the version
  --             what follows is the title, even if it begins with "-"
Environment: TOCREWMINT_HOME (one folder for the settings, DEBUG.LOG and the default inbox),
QUARVEX_REGISTRY, WINEPREFIX (the registry file that names the quarvex data folder).
See tocrewmint(1).
)";

// "--help" and "--version" are answered, and any other option refused in one line, before any
// window opens or any file is written; an option is never taken as a project's title ("--"
// comes before a title that begins with "-"). -1 when the window is to start, with the title
// (if one was given) in title.
int answerOptions(int argc, char *argv[], QStringList &title)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (!optionsEnded && std::strcmp(word, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (!optionsEnded && std::strcmp(word, "--version") == 0) {
            std::printf("tocrewmint %s\n", qPrintable(TVersionInfo::value(QStringLiteral("FileVersion"))));
            return 0;
        } else if (!optionsEnded && word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "tocrewmint: unknown option %s; see 'tocrewmint --help'\n", word);
            return 1;
        } else if (!title.isEmpty()) {
            std::fprintf(stderr, "tocrewmint: one project title only, not also \"%s\"; see 'tocrewmint --help'\n",
                         word);
            return 1;
        } else {
            title << QString::fromLocal8Bit(word);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList title;
    if (const int answered = answerOptions(argc, argv, title); answered >= 0)
        return answered;
    // A write past the file-size limit then fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ToCrewmint"));
    QApplication::setApplicationVersion(TVersionInfo::value(QStringLiteral("FileVersion")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tocrewmint.ToCrewmint"));
    WidgetUi ui;
    Ui::install(&ui);
    std::unique_ptr<AppForms> forms = startApplication(title);
    forms->showMainWindow();
    const int result = app.exec();
    forms.reset();
    Ui::install(nullptr);
    return result;
}
