#pragma once

#include <QString>

// The number of running processes whose program file name (without folder)
// equals fileName without regard to case; 0 when /proc cannot be read.
int countProcessesNamed(const QString &fileName);
// How many running processes have this program's file name (itself included).
int countInstances();

// This process as "<host>:<pid>:<start>" (start: its start time since boot, in clock ticks), a
// tag that no later process of this machine shares.
QString processTag();
// Whether the process of the tag has ended: false while it runs, and for a tag of another
// machine, which cannot be checked from here.
bool processTagEnded(const QString &tag);
