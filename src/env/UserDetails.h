#pragma once

// The quarvex user's details from System/Users.db of the data folder.

struct QuarvexContext;

// Reads the row of the context's user (looked up by the table's primary key)
// into its full name, title, mobile and email. A table of a single column makes
// the full name the user name. A failure is shown and logged ("fillMyUser " and the
// reason); the details then stay as they were.
void fillMyUser(QuarvexContext &context);
