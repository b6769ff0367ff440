#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

// What a person sees of a window's captions, measured on the window as it is drawn: each label,
// button caption, link and column heading must be set in the window's own face, fit its control
// and stand out from what is drawn behind it.
namespace WindowLook {

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b);

// The colour most of the rectangle (in the widget's own coordinates) is drawn in, read from the
// window as grabbed (so at its device pixel ratio).
QColor background(const QImage& windowShot, const QWidget* widget, const QRect& rect);

// One line per caption of the window that does not keep the face, does not fit, or has a
// contrast below 4.5:1 (3:1 for a disabled control; the described green captions keep their
// green, see the test). Empty when every caption reads.
QStringList captionFaults(QWidget* window);

// Every caption of the window with its text, for the test's own look at them.
QStringList captions(QWidget* window);

} // namespace WindowLook
