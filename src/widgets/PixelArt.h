#pragma once

#include <QImage>
#include <QPixmap>

namespace Quorvane {

// Pictures drawn pixel by pixel stay pixel art at any scale: enlarged by repeating each pixel,
// never by blending neighbours, so that each pixel of the grid shows as a sharp block.
class PixelArt
{
public:
    // The picture for a device with the given ratio of device pixels to layout pixels, marked
    // with that ratio so that it still takes its own size in the layout. At ratio 2 every pixel
    // is a 2 x 2 block; at a fractional ratio blocks differ by at most one device pixel.
    static QPixmap forRatio(const QPixmap& picture, qreal ratio);

    // The grid at size x size pixels: whole blocks of repeated pixels when enlarged, the average
    // of the pixels each one covers when reduced (dropping pixels would lose thin lines).
    static QImage atSize(const QImage& grid, int size);
};

} // namespace Quorvane
