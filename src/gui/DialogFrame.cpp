#include "gui/DialogFrame.h"

#include <QDialog>

void useSystemMenuOnly(QDialog &dialog)
{
    // Without CustomizeWindowHint the window manager decides the buttons itself.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
}
