#pragma once

#include <QString>

// A claim on a name in a shared folder, held for as long as the object lives, so that two
// programs never work on files of one name at once: a lock file, created without following a
// link, locked without waiting, and removed when the claim ends. A claim left by a program
// that was killed ends with it (the lock goes with the process); its file is taken over.
class NameClaim {
public:
    enum class State { Claimed, Busy, Failed };

    explicit NameClaim(const QString &lockFile);
    ~NameClaim();
    NameClaim(const NameClaim &) = delete;
    NameClaim &operator=(const NameClaim &) = delete;

    State state() const { return m_state; }
    // Why the claim failed, naming the file.
    const QString &errorString() const { return m_error; }

private:
    bool tryClaim();

    QString m_fileName;
    State m_state = State::Failed;
    QString m_error;
    int m_fd = -1;
};
