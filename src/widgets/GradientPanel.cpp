/*
 * Fills a widget with horizontal bands whose colours step evenly between two stored colours. Each
 * setter schedules a repaint, and the paint handler works everything out again from the current
 * height.
 */
#include "widgets/GradientPanel.h"

#include <QPainter>

namespace Quorvane {

GradientPanel::GradientPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setFromColor(const QColor& color)
{
    fromColor_ = color;
    update();
}

void GradientPanel::setToColor(const QColor& color)
{
    toColor_ = color;
    update();
}

void GradientPanel::setSteps(int steps)
{
    steps_ = qMax(1, steps);
    update();
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int h = height();
    const auto blend = [](int from, int to, int i, int n) {
        return from + (to - from) * i / qMax(1, n - 1);
    };
    for (int i = 0; i < steps_; ++i) {
        // Both edges come from the band's index, so neighbours meet without gaps. With height 100
        // and 250 steps, band 0 runs from 0 to 0 and is skipped, while band 2 covers row 0.
        const int top = h * i / steps_;
        const int bottom = h * (i + 1) / steps_;
        if (bottom <= top)
            continue;
        const QColor band(blend(fromColor_.red(), toColor_.red(), i, steps_),
                          blend(fromColor_.green(), toColor_.green(), i, steps_),
                          blend(fromColor_.blue(), toColor_.blue(), i, steps_));
        painter.fillRect(0, top, width(), bottom - top, band);
    }
}

} // namespace Quorvane
