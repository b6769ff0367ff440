/*
 * Turns picture files compiled into the program into pixmaps, icons and an SVG. The small pictures
 * go through load, while the program icon is read as an image, so that its pixels can be scaled or
 * written out as shapes. Both ways register the resources before opening a path. Lists of pictures
 * and texts are matched by index, so their order matters.
 */
#include "ui/StatusImages.h"

#include "store/history/TradeBalance.h"
#include "widgets/PixelArt.h"

#include <QColor>
#include <algorithm>
#include <iterator>

// The resources live in a static library, so they must be registered explicitly, once.
// Q_INIT_RESOURCE declares the registration function where it is used, so this function stays
// outside any namespace (an anonymous one would make that declaration unresolvable).
static void registerImageResources()
{
    // The initialiser of a static local runs on the first call only, so later calls register
    // nothing again.
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Quorvane {

using namespace Qt::StringLiterals;

QPixmap StatusImages::load(const QString& fileName)
{
    // Must come before the path is opened: an unregistered resource is not found, and the pixmap
    // would be null.
    registerImageResources();
    return QPixmap(u":/images/"_s + fileName, "XPM");
}

QPixmap StatusImages::statusImage(StatusCode code)
{
    return load(Status::info(code).imageFile);
}

QStringList StatusImages::statusTexts()
{
    QStringList texts;
    // A text's index equals its status code only as long as kTable stays in code order.
    for (const StatusInfo& status : Status::kTable)
        texts.append(QString(status.meaning));
    return texts;
}

QVector<QPixmap> StatusImages::tradeMarks()
{
    // Marks, texts and tradeMarkIndex all count through kAll from its start, so one index fits all
    // three.
    QVector<QPixmap> marks;
    for (const QStringView balance : TradeBalance::kAll)
        marks.append(load(u"trade_%1.xpm"_s.arg(balance)));
    return marks;
}

QStringList StatusImages::tradeMarkTexts()
{
    QStringList texts;
    for (const QStringView balance : TradeBalance::kAll)
        texts.append(u"trade: "_s + TradeBalance::words(balance));
    return texts;
}

int StatusImages::tradeMarkIndex(QStringView balance)
{
    const auto found
            = std::find(std::begin(TradeBalance::kAll), std::end(TradeBalance::kAll), balance);
    return found == std::end(TradeBalance::kAll) ? -1 : int(found - std::begin(TradeBalance::kAll));
}

QPixmap StatusImages::picture(const QString& name)
{
    static const QStringList names{u"QMark"_s, u"Abort"_s, u"Cancel"_s, u"GCheck"_s};
    if (!names.contains(name))
        return {};
    return load(name + u".xpm"_s);
}

QIcon StatusImages::programIcon()
{
    // Each size is given, so that no size is left to the icon's own smooth scaling.
    QIcon icon;
    for (const int size : iconSizes())
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

QImage StatusImages::programIconImage(int size)
{
    registerImageResources();
    const QImage grid(u":/images/quorvane.xpm"_s, "XPM");
    // ARGB32 gives each pixel its own colour and alpha, whereas an XPM may load as indices into a
    // colour table.
    return PixelArt::atSize(grid.convertToFormat(QImage::Format_ARGB32), size);
}

QByteArray StatusImages::programIconSvg()
{
    // The size has to agree with the width, height and viewBox written below.
    const QImage grid = programIconImage(32);
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                     "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n"
                     "<title>Quorvane</title>\n";
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width();) {
            const QRgb pixel = grid.pixel(x, y);
            int run = 1;
            // Equal neighbours become one rectangle: a row starting with three red pixels and one
            // blue gives widths 3 and 1, and x goes 0, 3, 4.
            while (x + run < grid.width() && grid.pixel(x + run, y) == pixel)
                ++run;
            // Other pixels get no rectangle and leave the background showing. The colour is
            // written without alpha, which loses nothing at 255.
            if (qAlpha(pixel) == 255) {
                svg += QByteArrayLiteral("<rect x=\"") + QByteArray::number(x)
                        + QByteArrayLiteral("\" y=\"") + QByteArray::number(y)
                        + QByteArrayLiteral("\" width=\"") + QByteArray::number(run)
                        + QByteArrayLiteral("\" height=\"1\" fill=\"")
                        + QColor(pixel).name().toLatin1() + QByteArrayLiteral("\"/>\n");
            }
            // Skipped runs advance x too, or the loop would not end.
            x += run;
        }
    }
    svg += "</svg>\n";
    return svg;
}

QList<int> StatusImages::iconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

} // namespace Quorvane
