#include "gui/AppForms.h"
#include "gui/WidgetUi.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ToCrewmint"));
    WidgetUi ui;
    Ui::install(&ui);
    std::unique_ptr<AppForms> forms = startApplication(QApplication::arguments().mid(1));
    forms->showMainWindow();
    const int result = app.exec();
    forms.reset();
    Ui::install(nullptr);
    return result;
}
