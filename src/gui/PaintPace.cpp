/*
 * Lets a paint through on the first call, then once per interval.
 */
#include "gui/PaintPace.h"

bool PaintPace::due()
{
    if (m_timer.isValid() && m_timer.elapsed() < m_interval)
        return false;
    m_timer.start();
    return true;
}
