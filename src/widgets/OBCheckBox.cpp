#include "widgets/OBCheckBox.h"

#include <QPainter>
#include <QRegion>
#include <QStyleOptionButton>

namespace Quorvane {

TOBCheckBox::TOBCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

bool TOBCheckBox::isTransparent() const
{
    return transparent_;
}

void TOBCheckBox::SetTrans(bool value)
{
    transparent_ = !transparent_;
    const int mid = (height() + 1) / 2;
    square_ = QRect(1, mid - 6, 12, 12);
    setMask(QRegion(square_));
    if (value)
        update();
}

QRect TOBCheckBox::square() const
{
    return square_;
}

// Styles size and place the indicator to their own taste (Fusion's is 14 x 14 at x 0), so once
// the box is cut down, the indicator is drawn to fill exactly the square that remains visible.
void TOBCheckBox::paintEvent(QPaintEvent* event)
{
    if (square_.isNull()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = square_;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
}

bool TOBCheckBox::hitButton(const QPoint& pos) const
{
    return square_.isNull() ? QCheckBox::hitButton(pos) : square_.contains(pos);
}

} // namespace Quorvane
