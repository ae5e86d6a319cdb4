#pragma once

#include <QString>
#include <QTextStream>

// "restamp RUN": stamps the line items of the phases that an export run's stamping left
// unstamped (cut short, or the table was held), in the field that run stamped, and notes them
// in its history record. ExitOk once every phase of the run is stamped.
int runRestampCommand(const QString &runId, QTextStream &out, QTextStream &err);
