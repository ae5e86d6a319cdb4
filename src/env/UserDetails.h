#pragma once

// The quarvex user's details from System/Users.db of the data folder.

#include <QString>

struct QuarvexContext;

// Reads the row of the context's user (looked up by the table's primary key)
// into its full name, title, mobile and email. A table of a single column makes
// the full name the user name. A failure is logged ("FillmyUser " and the reason)
// and its reason comes back (empty when none); the details then stay as they were.
QString fillMyUser(QuarvexContext &context);
