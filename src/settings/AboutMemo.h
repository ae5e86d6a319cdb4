#pragma once

// The state summary the about box shows under its labels: folders, quarvex's
// data folder and user, logging, the open project, the inbox and options.

#include <QStringList>

struct AppSettings;
struct QuarvexContext;

// One line per memo line, tabs included, from the settings, quarvex's context and the
// open project (empty texts when none is open).
QStringList aboutMemoLines(const AppSettings &settings, const QuarvexContext &context, const QString &projectName,
                           const QString &projectPath);
