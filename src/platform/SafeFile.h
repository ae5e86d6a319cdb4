#pragma once

#include "platform/WriteBack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes a file so that it ends up either whole or as it was before. The bytes go
// into a temporary file in the target's folder (".<name>.<random>.tmp", locked for as
// long as it is written); commit() writes out what is still
// buffered, checks every write, forces the file to disk and only then renames it
// over the target. A short write, a full disk or any other failure removes the
// temporary file, leaves the old file untouched and makes errorString() give the
// system's reason.
//
// With Links::Refuse, a target name that is a symbolic link, a folder or a special file is
// refused when the file is opened, naming what it is: nothing is ever written through a link
// someone planted in a shared folder (the rename at the end replaces a link, not its target).
// With Links::Follow a link is followed and its target replaced.
//
// In a shared folder (setgid) a new file gets the group permissions the folder has, whatever
// the umask, so that the folder's group can read (and, where it may write the folder, replace) it.
// A rename that the folder's sticky bit forbids says whose file stands in the way.
//
// With Fallback::InPlace, a folder that does not let us create the temporary file
// (a read-only program folder) while the target exists and is writable makes the
// file be written in place instead: the bytes are kept in memory, the space is
// reserved first, and commit() overwrites the file and cuts it to the new length.
class SafeFile {
public:
    enum class Fallback { None, InPlace };
    enum class Links { Follow, Refuse };
    // What commit() forces to disk: the file and then its folder (the new name); the file only,
    // its caller syncing the folder once for several files; nothing, for scratch files and logs,
    // which are still replaced whole.
    enum class Sync { FileAndFolder, FileOnly, Nothing };

    explicit SafeFile(const QString &fileName, Fallback fallback = Fallback::None, Links links = Links::Follow);
    ~SafeFile(); // discards what was not committed
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // Hands the buffer to the file without forcing it to disk (commit() does that once);
    // does nothing while writing in place.
    bool flush();
    // Writes out what is buffered and forces the temporary file to disk, keeping it (and its
    // lock) under the temporary name; commit() then only renames it. Done once; commit() does
    // it when it was not done.
    bool sync();
    bool commit();
    void setSync(Sync sync) { m_sync = sync; }
    // Removes the temporary file; the target stays as it was.
    void discard();

    const QString &fileName() const { return m_fileName; }
    // The temporary file the bytes go to until commit(); empty when writing in place or closed.
    const QString &temporaryName() const { return m_temporary; }
    const QString &errorString() const { return m_error; }

private:
    bool refuseNonRegularTarget();
    bool openTemporary();
    bool failRename(int error);
    bool openInPlace();
    bool writeOut(const char *data, qint64 size);
    bool commitTemporary();
    bool commitInPlace();
    bool usable();
    bool fail(int error);
    void closeHandle();

    QString m_fileName;
    QString m_target; // the file a symbolic link points at, else fileName
    QString m_temporary;
    Fallback m_fallback;
    Links m_links;
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_synced = false;
    Sync m_sync = Sync::FileAndFolder;
    qint64 m_writtenOut = 0; // bytes written to the file
    WriteBack m_writeBack;
    QByteArray m_buffer;
    QString m_error;
};

// Removes from folder the temporary files that a SafeFile killed while writing left behind:
// files named as SafeFile names the temporaries of targets whose names end in one of
// targetEndings, owned by this user, that no writer holds locked. Nothing else is touched;
// a file that cannot be checked stays. Returns the names of the files removed.
QStringList removeAbandonedTemporaries(const QString &folder, const QStringList &targetEndings);

// One SafeFile run for bytes already at hand; on failure error gets the reason.
bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString &error,
                     SafeFile::Fallback fallback = SafeFile::Fallback::None,
                     SafeFile::Sync sync = SafeFile::Sync::FileAndFolder);
