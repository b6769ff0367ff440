#pragma once

#include <QColor>
#include <QWidget>

namespace Quorvane {

// A panel that paints its whole area as Steps horizontal bands running from FromColor at the
// top to ToColor at the bottom. It draws no caption and no bevel.
class GradientPanel : public QWidget
{
    Q_OBJECT

public:
    explicit GradientPanel(QWidget* parent = nullptr);

    void setFromColor(const QColor& color);
    void setToColor(const QColor& color);
    void setSteps(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fromColor_{0xAC, 0xAC, 0xAC};
    QColor toColor_{0xE2, 0xE2, 0xE2};
    int steps_ = 250;
};

} // namespace Quorvane
