#pragma once

#include <QColor>

// Contrast of text against its background, as the accessibility guidelines
// measure it: 1 (none) to 21 (black on white). Text wants at least 4.5.
double contrastRatio(const QColor &a, const QColor &b);

const double readableContrast = 4.5;

// background, darkened step by step until text on it reaches readableContrast (black at worst).
QColor darkenedForText(const QColor &background, const QColor &text);
// text, darkened until it reaches readableContrast on background.
QColor readableOn(const QColor &background, const QColor &text);
