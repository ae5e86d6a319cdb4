/*
 * Gives the colours of the tool bar's gradient: scaleColor multiplies each RGB component by a
 * factor, and gradientColor mixes two colours linearly along a position range; both round half to
 * even and drop any alpha.
 */
#include "gui/gradient.h"

#include <algorithm>
#include <cmath>

namespace {
// std::nearbyint follows the default rounding mode: to nearest, ties to even.
int roundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

int clampComponent(int value) { return std::clamp(value, 0, 255); }
} // namespace

QColor scaleColor(const QColor &color, double factor)
{
    if (factor < 0)
        return QColor(0, 0, 0);
    auto scale = [factor](int component) { return std::min(roundEven(component * factor), 255); };
    return QColor(scale(color.red()), scale(color.green()), scale(color.blue()));
}

QColor gradientColor(const QColor &c1, const QColor &c2, int pos, int a, int b)
{
    int start = a, end = b;
    QColor from = c1, to = c2;
    if (b < a) {
        std::swap(start, end);
        std::swap(from, to);
    }
    if (pos < start)
        return from;
    if (pos > end)
        return to;
    if (start == end)
        return c1;
    // Worked through with start 0, end 4 and pos 1: f is 0.25, so a red running from 0 to 10 gives
    // 2.5, which rounds to 2 (ties go to even).
    const double f = double(pos - start) / double(end - start);
    auto mix = [f](int x, int y) { return clampComponent(roundEven(x + (y - x) * f)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}
