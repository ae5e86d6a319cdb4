#pragma once

#include <QElapsedTimer>

// How often long work on the window's thread lets its progress be painted: at the first
// step and then once an interval, not at every row, since a paint costs more than a row.
class PaintPace {
public:
    explicit PaintPace(int intervalMs = 40) : m_interval(intervalMs) {}
    // True at the first call and whenever the interval has passed since the last true.
    bool due();
    int interval() const { return m_interval; }

private:
    QElapsedTimer m_timer;
    int m_interval;
};
