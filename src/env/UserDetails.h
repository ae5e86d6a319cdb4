#pragma once

// The quarvex user's details from System/Users.db of the data folder.

// Reads the row of QuarvexRec.UserName (looked up by the table's primary key)
// into FullName, UserTitle, Mobile and Email. A table of a single column makes
// FullName the user name. A failure is shown and logged ("fillMyUser " and the
// reason); the details then stay as they were.
void fillMyUser();
