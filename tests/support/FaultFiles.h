#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// Ways to make real file writes fail, for the tests of what a failed write leaves behind.

// While alive, no file of this process may grow past limit bytes: a write that
// crosses it is cut short, the next one fails with EFBIG ("File too large").
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
};

// A small tmpfs mounted on a temporary folder for as long as the object lives.
// Mounting needs root (or CAP_SYS_ADMIN); without it skipReason() says why.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kibibytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    const QString &skipReason() const { return m_skipReason; }
    QString path() const { return m_dir.path(); }
    // Fills what is left with a hidden filler file, so the next write of a byte fails.
    void fill() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

// While alive, file permissions apply to the process: root (whom they do not bind)
// acts as the user "nobody" (effective ids); an ordinary user stays as it is.
// skipReason() says why root could not switch.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

    const QString &skipReason() const { return m_skipReason; }

private:
    bool m_switched = false;
    QString m_skipReason;
};

// The ids of the user "nobody", or false when the system has none.
bool nobodyIds(uid_t &uid, gid_t &gid);
