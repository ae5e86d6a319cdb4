/*
 * Opens a path through the desktop's URL handler. On failure it warns the user and returns false,
 * with a reason chosen by whether xdg-open can be found on the search path.
 */
#include "gui/DesktopOpen.h"

#include "platform/Ui.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

bool openWithDesktop(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    const QString kind = QFileInfo(path).isDir() ? QStringLiteral("folders") : QStringLiteral("this kind of file");
    // When xdg-open is missing, the message blames its absence; otherwise the desktop lacks a
    // program for folders or for this file's kind.
    const QString reason = QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
                               ? QStringLiteral("no program for opening %1 was found: xdg-open (of the package "
                                                "xdg-utils) is not installed, and no desktop offers another.")
                                     .arg(kind)
                               : QStringLiteral("the desktop has no program set up for %1.").arg(kind);
    Ui::current().warn(QStringLiteral("%1 cannot be opened: %2").arg(path, reason));
    return false;
}
