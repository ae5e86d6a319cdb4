#pragma once

#include <QString>

// The settings an administrator makes once for every user of the machine, in
// /etc/tocrewmint.conf (or the file TOCREWMINT_SYSTEM_CONFIG names): lines "key = value",
// blank lines and lines beginning with "#" ignored. The keys:
//   home  the folder every user's settings, history and log go to (a shared settings folder),
//         as TOCREWMINT_HOME, which overrides it
//   data  the quarvex data folder, as TOCREWMINT_DATA, which overrides it
// The value of a key, empty when the file or the key is missing.
QString systemConfigValue(const QString &key);

// TOCREWMINT_HOME, else the system's "home"; empty for neither.
QString homeSetting();
// TOCREWMINT_DATA, else the system's "data"; empty for neither.
QString dataSetting();
