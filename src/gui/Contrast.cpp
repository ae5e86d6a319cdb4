/*
 * Measures contrast from the relative luminance of sRGB colours. It darkens a colour by a tenth
 * per step until its ratio against the other colour reaches readableContrast.
 */
#include "gui/Contrast.h"

#include <QtMath>

namespace {
double channel(double value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

QColor darkenedUntilReadable(QColor color, const QColor &other)
{
    while (contrastRatio(color, other) < readableContrast && color != QColor(Qt::black))
        color = QColor(color.red() * 9 / 10, color.green() * 9 / 10, color.blue() * 9 / 10);
    return color;
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the ratio finite: white on black gives 1.05/0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor darkenedForText(const QColor &background, const QColor &text) { return darkenedUntilReadable(background, text); }

QColor readableOn(const QColor &background, const QColor &text) { return darkenedUntilReadable(text, background); }
