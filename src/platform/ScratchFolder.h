#pragma once

#include <QString>

// A run's own scratch folder: made fresh inside a parent folder as
// "<prefix>-XXXXXX" (mode 700, never a fixed name, so no other user's folder
// or planted link is ever used), marked as a scratch folder by a file inside,
// held by an advisory lock for as long as the object lives and removed with its
// contents when it ends.
class ScratchFolder {
public:
    ScratchFolder(const QString &parent, const QString &prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // Why the folder could not be made, naming the parent folder.
    QString errorString() const { return m_error; }

    // The file that marks a folder as a run's scratch folder.
    static constexpr const char *MarkerFile = ".scratch-folder";

    // Removes the scratch folders of this prefix in parent that belong to this user, hold the
    // marker and that no run holds (left behind by runs that were killed); nothing else is
    // touched, not even a folder of the same name made by other means.
    static void removeAbandoned(const QString &parent, const QString &prefix);

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
