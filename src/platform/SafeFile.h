#pragma once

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
// With Fallback::InPlace, a folder that does not let us create the temporary file
// (a read-only program folder) while the target exists and is writable makes the
// file be written in place instead: the bytes are kept in memory, the space is
// reserved first, and commit() overwrites the file and cuts it to the new length.
class SafeFile {
public:
    enum class Fallback { None, InPlace };

    explicit SafeFile(const QString &fileName, Fallback fallback = Fallback::None);
    ~SafeFile(); // discards what was not committed
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    bool open();
    bool write(const QByteArray &bytes);
    // Hands the buffer to the file without forcing it to disk (commit() does that once);
    // does nothing while writing in place.
    bool flush();
    // Writes out what is buffered and forces the temporary file to disk, keeping it (and its
    // lock) under the temporary name; commit() then only renames it. Done once; commit() does
    // it when it was not done.
    bool sync();
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    const QString &fileName() const { return m_fileName; }
    // The temporary file the bytes go to until commit(); empty when writing in place or closed.
    const QString &temporaryName() const { return m_temporary; }
    const QString &errorString() const { return m_error; }

private:
    bool openTemporary();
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
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_synced = false;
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
                     SafeFile::Fallback fallback = SafeFile::Fallback::None);
