#pragma once

#include <QString>

// The folder of the running program file, or the home folder when one is set
// (TOCREWMINT_HOME, else the system's, see SystemConfig); never ends in a separator.
QString programFolder();
// The file name of the running program file, without folder ("tocrewmint").
QString programFileName();
// The file name without its extension.
QString programBaseName();
// The system temporary folder: "Temp", "TEMP", "TMPDIR", then /tmp.
QString systemTempFolder();

// True when path names an existing folder.
bool folderExists(const QString &path);
// Creates the folder with all missing parents; true when it exists afterwards.
// Otherwise reason, when given, receives the folder and why it could not be made.
bool makeFolder(const QString &path, QString *reason = nullptr);

// Deletes the plain files matched by mask (folder + "/" + pattern, "*.*" for
// all); folders, hidden and special files stay; failures are skipped.
void removeFilesMatching(const QString &mask);

// Removes one trailing separator ("/" or "\"), if present.
QString withoutTrailingSeparator(const QString &path);

// A folder whose setgid bit is set is shared with its group (its files take the folder's
// group): the read and write permissions its group has on it, to give the group on a file
// made there, whatever the umask. 0 for any other folder.
unsigned sharedGroupPermissions(const QString &folder);
// Gives a file made by another library (a database) the group permissions of its shared folder.
void shareWithFolderGroup(const QString &fileName);
// Whether the folder lies on a network file system (NFS, SMB/CIFS), where files may be
// shared by several machines and shared memory between their programs does not work.
bool isOnNetworkFileSystem(const QString &folder);

// Forces the folder's entries to disk, so that a rename in it survives a crash; not every file
// system allows it, and then nothing happens.
void syncFolder(const QString &folder);

// The longest file name, in bytes, that the file system holding path (or its
// nearest existing parent) accepts; 255 when it does not say.
int fileNameLimit(const QString &path);
