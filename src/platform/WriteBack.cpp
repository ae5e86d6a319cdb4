#include "platform/WriteBack.h"

#include <algorithm>

#include <fcntl.h>

void WriteBack::wrote(int fd, qint64 start, qint64 end)
{
    m_from = std::min(m_from, start);
    m_to = std::max(m_to, end);
    // Once 512 KiB have gathered, writing of their whole stretch is started and the counts start
    // afresh.
    if ((m_bytes += end - start) < Step)
        return;
    ::sync_file_range(fd, m_from, m_to - m_from, SYNC_FILE_RANGE_WRITE);
    *this = WriteBack();
}
