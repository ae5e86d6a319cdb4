#pragma once

// The state summary the about box shows under its labels: folders, quarvex's
// data folder and user, logging, the open project, the inbox and options.

#include <QStringList>

// One line per memo line, tabs included, read from the settings store and the context record.
QStringList aboutMemoLines();
