/*
 * Rescales pixmaps to a device pixel ratio and images to a square size, choosing between repeated
 * and smoothed pixels.
 */
#include "widgets/PixelArt.h"

#include <QtMath>

namespace Quorvane {

QPixmap PixelArt::forRatio(const QPixmap& picture, qreal ratio)
{
    if (picture.isNull() || ratio <= 0 || qFuzzyCompare(ratio, picture.devicePixelRatio()))
        return picture;
    const QSizeF layoutSize = picture.deviceIndependentSize();
    // A 15 x 15 picture at ratio 1.5 measures 22.5 device pixels a side, which rounds to 23.
    const QSize deviceSize(qRound(layoutSize.width() * ratio), qRound(layoutSize.height() * ratio));
    QPixmap scaled = picture.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QImage PixelArt::atSize(const QImage& grid, int size)
{
    const Qt::TransformationMode mode = size >= grid.width() && size >= grid.height()
            ? Qt::FastTransformation
            : Qt::SmoothTransformation;
    return grid.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

} // namespace Quorvane
