#pragma once

#include <QCheckBox>
#include <QRect>

namespace Quorvane {

// A check box that can be cut down to its 12 x 12 tick square, so that it can sit on a gradient
// panel with the gradient visible around the square. Outside the square the parent paints and
// receives the mouse.
class TOBCheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ isTransparent WRITE SetTrans)

public:
    explicit TOBCheckBox(QWidget* parent = nullptr);

    bool isTransparent() const;

    // Each call inverts the stored flag (the first call, from the default, turns it on) and
    // installs the square x 1..12, y mid-6..mid+5 with mid = (height() + 1) / 2 as the widget's
    // mask, whatever the value; the value only decides whether a repaint is requested. The
    // square is not moved when the box is resized later.
    void SetTrans(bool value);

    // The installed square, or a null rectangle while none is installed.
    QRect square() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool transparent_ = false;
    QRect square_;
};

} // namespace Quorvane
