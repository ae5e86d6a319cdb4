#pragma once

// Sends what has been written to a file that will be forced to disk on its way there every so
// often while it is written, so that the sync at the end waits for little more than the last of
// it. Advice only (sync_file_range): where the system cannot start the writing, the sync does it.

#include <QtGlobal>

#include <limits>

class WriteBack {
public:
    // The bytes from start up to end of the file open as fd were just written.
    void wrote(int fd, qint64 start, qint64 end);

private:
    static constexpr qint64 Step = 512 * 1024;
    // The stretch written since the writing was last started, and how many bytes it holds.
    qint64 m_from = std::numeric_limits<qint64>::max();
    qint64 m_to = 0;
    qint64 m_bytes = 0;
};
